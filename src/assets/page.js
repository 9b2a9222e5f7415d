// page script

// Cards and calendar
// Every name is global: the server's markup calls these functions from inline
// event attributes. The script is inserted into the page unchanged, so its text
// never holds a closing script tag or an HTML comment opener.

var activeType = 'all';
var activeAssignment = 'all';
var sortDesc = true;
var autoRefreshBannerShown = false;

var STATUS_POLL_INTERVAL_MS = 30000;
var CARD_FLASH_MS = 1500;
var MAX_UNDATED_AGENDA_ITEMS = 30;
var CONNECTION_FAILURE_TEXT = '서버에 연결할 수 없습니다. papyrn 실행 중 열리는 http://127.0.0.1 주소로 접속해 주세요.';
var SHORT_CONNECTION_FAILURE_TEXT = '서버에 연결할 수 없습니다.';

var HTML_ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#x27;' };

function escapeHtml(s) {
  if (s === null || s === undefined) return '';
  return String(s).replace(/[&<>"']/g, function (c) { return HTML_ESCAPES[c]; });
}

function chatToken() {
  var el = document.getElementById('chatToken');
  if (!el) return '';
  try {
    var token = JSON.parse(el.textContent);
    return typeof token === 'string' ? token : '';
  } catch (e) {
    return '';
  }
}

// Posts a JSON payload with the page token. Resolves with the reply object;
// rejects when the server cannot be reached or the reply is not JSON, which
// the callers treat as a connection failure, apart from a refusal (ok false).
function postJsonWithToken(path, payload) {
  return fetch(path, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Papyrn-Chat-Token': chatToken() },
    body: JSON.stringify(payload),
  }).then(function (response) { return response.json(); });
}

function replyIsOk(reply) {
  return !!(reply && reply.ok === true);
}

// The server's reason for the user when it refused a card change (a file held
// open by another program), or empty text when it gave none.
function refusalReason(reply) {
  return reply && typeof reply.reason === 'string' ? reply.reason : '';
}

// The user's place (type tab, assignment tab, sort, search) stands in the
// address beside the month, kept current on every change, so any reload keeps
// it. A card write adds the card it changed, which the reloaded page opens.
var PLACE_CARD_PARAM = 'card';

function placeCanBeKept() {
  return location.protocol !== 'file:' && !!window.history && typeof history.replaceState === 'function';
}

function replaceAddressQuery(params) {
  var query = params.toString();
  history.replaceState(history.state, '', location.pathname + (query ? '?' + query : ''));
}

function updateAddress(change) {
  if (!placeCanBeKept()) return;
  var params = new URLSearchParams(location.search);
  change(params);
  replaceAddressQuery(params);
}

function setAddressParam(params, name, value, defaultValue) {
  if (value && value !== defaultValue) params.set(name, value);
  else params.delete(name);
}

function rememberPlace() {
  var search = document.getElementById('search');
  var select = document.getElementById('sortField');
  updateAddress(function (params) {
    setAddressParam(params, 'type', activeType, 'all');
    setAddressParam(params, 'assign', activeAssignment, 'all');
    setAddressParam(params, 'sort', select ? select.value : '', 'processed');
    setAddressParam(params, 'dir', sortDesc ? 'desc' : 'asc', 'desc');
    setAddressParam(params, 'q', search ? search.value : '', '');
    params.delete(PLACE_CARD_PARAM);
  });
}

// Reloads at the current address; with a group key, the reloaded page opens
// that card and scrolls to it.
function reloadPage(cardKey) {
  if (cardKey && placeCanBeKept()) {
    updateAddress(function (params) { params.set(PLACE_CARD_PARAM, cardKey); });
  }
  location.reload();
}

function tabOf(attribute, value) {
  var tabs = document.querySelectorAll('.type-tab[' + attribute + ']');
  for (var i = 0; i < tabs.length; i++) {
    if (tabs[i].getAttribute(attribute) === value) return tabs[i];
  }
  return null;
}

function restorePlace() {
  var params = new URLSearchParams(location.search);
  var typeTab = tabOf('data-type', params.get('type') || 'all');
  if (typeTab) {
    activeType = typeTab.getAttribute('data-type');
    markActiveTab(document.querySelectorAll('.type-tab:not(.assignment-tab)'), typeTab);
  }
  var assignmentTab = tabOf('data-assignment', params.get('assign') || 'all');
  if (assignmentTab) {
    activeAssignment = assignmentTab.getAttribute('data-assignment');
    markActiveTab(document.querySelectorAll('.assignment-tab'), assignmentTab);
  }
  var search = document.getElementById('search');
  if (search) search.value = params.get('q') || '';
  var select = document.getElementById('sortField');
  var sortByReceipt = params.get('sort') === 'receipt';
  if (select) select.value = sortByReceipt ? 'receipt' : 'processed';
  sortDesc = params.get('dir') !== 'asc';
  var button = document.getElementById('sortDir');
  if (button) button.textContent = sortDesc ? '내림차순 ▼' : '오름차순 ▲';
  if (sortByReceipt || !sortDesc) sortCards();
  applyFilters();
  var key = params.get(PLACE_CARD_PARAM);
  if (key) {
    updateAddress(function (p) { p.delete(PLACE_CARD_PARAM); });
    var card = cardOfKey(key);
    if (card) {
      if ('scrollRestoration' in history) history.scrollRestoration = 'manual';
      setCardOpen(card, true);
      card.scrollIntoView({ block: 'center' });
    }
  }
}

function cardOfKey(key) {
  return document.querySelector('.card[data-group="' + CSS.escape(key) + '"]');
}

// Dialogs of the page's own, in Korean, in place of the browser's alert,
// confirm and prompt: Enter confirms, Escape cancels, Tab stays inside, and the
// focus goes back where it was. One shows at a time; the others wait their turn.
var pageDialogQueue = Promise.resolve();

function focusableIn(box) {
  return Array.prototype.filter.call(box.querySelectorAll('button, input'), function (el) {
    return !el.disabled && el.offsetParent !== null;
  });
}

// Tab and Shift+Tab go round the dialog's own fields and buttons.
function keepTabInside(evt, box) {
  var focusable = focusableIn(box);
  if (!focusable.length) return;
  var first = focusable[0];
  var last = focusable[focusable.length - 1];
  if (evt.shiftKey && (document.activeElement === first || !box.contains(document.activeElement))) {
    evt.preventDefault();
    last.focus();
  } else if (!evt.shiftKey && document.activeElement === last) {
    evt.preventDefault();
    first.focus();
  }
}

// Enter confirms, except on a button (its own click) or while a Korean input
// method is still composing.
function isConfirmingEnter(evt) {
  return evt.key === 'Enter' && !evt.isComposing && evt.keyCode !== 229 && evt.target.tagName !== 'BUTTON';
}

function pageDialogChoicesHtml(choices) {
  return choices.map(function (choice) {
    return '<button type="button" class="page-dialog-choice" data-value="' + escapeHtml(choice.value) + '">' +
      '<span class="page-dialog-choice-key">' + escapeHtml(choice.value) + '</span>' +
      '<span class="page-dialog-choice-title">' + escapeHtml(choice.title) + '</span></button>';
  }).join('');
}

function showPageDialog(kind, message, defaultValue, choices) {
  return new Promise(function (resolve) {
    var previous = document.activeElement;
    var backdrop = document.createElement('div');
    backdrop.className = 'page-dialog-backdrop';
    var html = '<div class="page-dialog" role="' + (kind === 'alert' ? 'alertdialog' : 'dialog') +
      '" aria-modal="true" aria-labelledby="pageDialogMessage" data-kind="' + kind + '">' +
      '<div class="page-dialog-message" id="pageDialogMessage">' + escapeHtml(message) + '</div>';
    if (kind === 'prompt') {
      html += '<input type="text" class="page-dialog-input" autocomplete="off" aria-labelledby="pageDialogMessage">';
      if (choices && choices.length) {
        html += '<div class="page-dialog-choices" aria-label="페이지의 공문">' + pageDialogChoicesHtml(choices) + '</div>';
      }
    }
    html += '<div class="page-dialog-buttons">';
    if (kind !== 'alert') html += '<button type="button" class="page-dialog-cancel">취소</button>';
    html += '<button type="button" class="page-dialog-ok">확인</button></div></div>';
    backdrop.innerHTML = html;
    var box = backdrop.firstChild;
    var input = box.querySelector('.page-dialog-input');
    if (input) input.value = defaultValue || '';

    function finish(confirmed) {
      if (!backdrop.parentNode) return;
      backdrop.parentNode.removeChild(backdrop);
      if (previous && previous.isConnected && typeof previous.focus === 'function') previous.focus();
      if (kind === 'prompt') resolve(confirmed ? input.value : null);
      else resolve(kind === 'confirm' ? confirmed : undefined);
    }

    box.querySelector('.page-dialog-ok').onclick = function () { finish(true); };
    var cancel = box.querySelector('.page-dialog-cancel');
    if (cancel) cancel.onclick = function () { finish(false); };
    Array.prototype.forEach.call(box.querySelectorAll('.page-dialog-choice'), function (choice) {
      choice.onclick = function () {
        input.value = choice.getAttribute('data-value');
        input.focus();
      };
    });
    if (input && choices && choices.length) {
      input.addEventListener('input', function () {
        var q = input.value.trim().toLowerCase();
        Array.prototype.forEach.call(box.querySelectorAll('.page-dialog-choice'), function (choice) {
          choice.style.display = !q || choice.textContent.toLowerCase().indexOf(q) !== -1 ? '' : 'none';
        });
      });
    }
    box.addEventListener('keydown', function (evt) {
      if (evt.key === 'Escape') {
        evt.preventDefault();
        finish(kind === 'alert');
      } else if (isConfirmingEnter(evt)) {
        evt.preventDefault();
        finish(true);
      } else if (evt.key === 'Tab') {
        keepTabInside(evt, box);
      }
    });
    // A click beside the dialog keeps the focus inside it.
    backdrop.addEventListener('mousedown', function (evt) {
      if (evt.target === backdrop) evt.preventDefault();
    });
    document.body.appendChild(backdrop);
    if (input) {
      input.focus();
      input.select();
    } else {
      box.querySelector('.page-dialog-ok').focus();
    }
  });
}

function queuePageDialog(kind, message, defaultValue, choices) {
  var shown = pageDialogQueue.then(function () { return showPageDialog(kind, message, defaultValue, choices); });
  pageDialogQueue = shown.then(function () {}, function () {});
  return shown;
}

// Resolves once the user has closed it.
function showAlert(message) {
  return queuePageDialog('alert', message);
}

// Resolves true when the user confirms.
function askConfirm(message) {
  return queuePageDialog('confirm', message);
}

// Resolves with the text, or null when the user cancels. `choices` (value,
// title) are offered under the field.
function askPrompt(message, defaultValue, choices) {
  return queuePageDialog('prompt', message, defaultValue, choices || []);
}

function isPageDialogOpen() {
  return !!document.querySelector('.page-dialog-backdrop');
}

function enclosingCard(el) {
  return el.closest('.card');
}

function cardMembers(card) {
  try {
    var members = JSON.parse(card.getAttribute('data-members') || '');
    return Array.isArray(members) ? members : null;
  } catch (e) {
    return null;
  }
}

function setCardOpen(card, open) {
  card.classList.toggle('open', open);
  var top = card.querySelector('.top');
  if (top) top.setAttribute('aria-expanded', open ? 'true' : 'false');
}

function toggleCard(top) {
  var card = enclosingCard(top);
  if (card) setCardOpen(card, !card.classList.contains('open'));
}

function openFile(evt, el) {
  if (evt) evt.preventDefault();
  var path = el.getAttribute('data-path') || '';
  Promise.resolve()
    .then(function () { return fetch('/open?path=' + encodeURIComponent(path)); })
    .catch(function () { showAlert(CONNECTION_FAILURE_TEXT); });
  return false;
}

function addCardNote(btn) {
  var card = enclosingCard(btn);
  if (!card) return;
  var input = card.querySelector('.card-note-input');
  var status = card.querySelector('.card-note-status');
  var text = input ? input.value.trim() : '';
  if (!text) return;
  if (status) status.textContent = '저장 중...';
  var key = card.getAttribute('data-group') || '';
  postJsonWithToken('/feedback', { text: text, doc_key: key }).then(
    function (reply) {
      if (replyIsOk(reply)) {
        forgetMemoDraft(card);
        reloadPage(key);
      } else if (status) {
        status.textContent = refusalReason(reply) || '저장 실패';
      }
    },
    function () {
      if (status) status.textContent = CONNECTION_FAILURE_TEXT;
    });
}

// A click on the mark the card already has clears it; any other click sets it.
function toggledMark(card, attribute, clicked) {
  var current = card.getAttribute(attribute) || '';
  return clicked === current ? '' : clicked;
}

// The line under a card's buttons that says a mark did not reach the server;
// made when first needed, so the page carries none for its many cards.
function setCardActionStatus(card, text) {
  var line = card.querySelector('.wf-status');
  if (!line && !text) return;
  if (!line) {
    var actions = card.querySelector('.wf-actions');
    if (!actions) return;
    line = document.createElement('div');
    line.className = 'wf-status';
    line.setAttribute('role', 'status');
    actions.insertAdjacentElement('afterend', line);
  }
  line.textContent = text;
}

function postMarkAndReload(card, path, payload) {
  setCardActionStatus(card, '');
  postJsonWithToken(path, payload).then(
    function (reply) {
      if (replyIsOk(reply)) reloadPage(payload.doc_key);
      else if (refusalReason(reply)) showAlert(refusalReason(reply));
    },
    function () { setCardActionStatus(card, CONNECTION_FAILURE_TEXT); });
}

function setCardStatus(btn, status) {
  var card = enclosingCard(btn);
  if (!card) return;
  postMarkAndReload(card, '/card-status', {
    doc_key: card.getAttribute('data-group') || '',
    status: toggledMark(card, 'data-status', status),
  });
}

function setCardAssignment(btn, assignment) {
  var card = enclosingCard(btn);
  if (!card) return;
  postMarkAndReload(card, '/card-assignment', {
    doc_key: card.getAttribute('data-group') || '',
    assignment: toggledMark(card, 'data-assignment', assignment),
  });
}

function deleteCard(btn) {
  var card = enclosingCard(btn);
  if (!card) return;
  var fname = card.querySelector('.fname');
  var name = fname ? fname.textContent : '';
  var question = '이 카드를 목록에서 삭제할까요?\n(' + name + ')\n\n실제 파일은 지워지지 않고, 대시보드 기록만 삭제됩니다.';
  askConfirm(question).then(function (confirmed) {
    if (!confirmed) return;
    postJsonWithToken('/delete-card', { filenames: cardMembers(card) || [] }).then(
      function (reply) { if (replyIsOk(reply)) reloadPage(); },
      function () { showAlert(SHORT_CONNECTION_FAILURE_TEXT); });
  });
}

// The text of a card's file-name line without its badges: the primary file name.
function cardTitle(card) {
  var fname = card.querySelector('.fname');
  if (!fname) return '';
  var text = '';
  for (var i = 0; i < fname.childNodes.length; i++) {
    if (fname.childNodes[i].nodeType === 3) text += fname.childNodes[i].nodeValue;
  }
  return text;
}

// The keys of the other 공문 on the page, to pick from when linking.
function linkChoices(exceptCard) {
  var choices = [];
  var cards = document.querySelectorAll('#cardList .card');
  for (var i = 0; i < cards.length; i++) {
    var key = cards[i].getAttribute('data-group') || '';
    if (cards[i] === exceptCard || !key || key.indexOf('__single__') === 0) continue;
    choices.push({ value: key, title: cardTitle(cards[i]) });
  }
  return choices;
}

function linkCard(btn) {
  var card = enclosingCard(btn);
  if (!card) return;
  var groupKey = '';
  askPrompt('연결할 공문의 그룹 키를 입력하세요 (예: 한빛초등학교-1782).\n' +
    '아래 목록에서 이 페이지의 공문을 고르거나, 새 키를 직접 입력할 수 있습니다.', '', linkChoices(card))
    .then(function (answer) {
      if (!answer) return null;
      groupKey = answer;
      return askPrompt('이 문서는 그 공문의 "본문"인가요, "첨부"인가요?', '첨부');
    })
    .then(function (part) {
      if (!part) return;
      var members = cardMembers(card);
      if (!members || !members.length) return;
      postJsonWithToken('/link-card', { filename: String(members[0]), group_key: groupKey.trim(), part: part.trim() })
        .then(function (reply) {
          if (replyIsOk(reply)) reloadPage();
          else showAlert(refusalReason(reply) || '연결 실패');
        }, function () { showAlert(SHORT_CONNECTION_FAILURE_TEXT); });
    });
}

// Removes the manual link of the file the button names; the file goes back to
// the card it had without the link.
function unlinkCard(btn) {
  var filename = btn.getAttribute('data-file') || '';
  if (!filename) return;
  askConfirm('이 문서의 연결을 해제할까요?\n(' + filename + ')\n\n연결 전의 카드로 돌아갑니다.').then(function (confirmed) {
    if (!confirmed) return;
    postJsonWithToken('/unlink-card', { filename: filename }).then(
      function (reply) {
        if (replyIsOk(reply)) reloadPage();
        else showAlert(refusalReason(reply) || '연결 해제 실패');
      },
      function () { showAlert(SHORT_CONNECTION_FAILURE_TEXT); });
  });
}

// The card's "본문 보기": the row's text, asked for when first opened, with the
// page token like a write, since it is the document's content. A page opened
// as a file reaches no server and says where the text can be read.
var BODY_TEXT_ONLY_IN_WINDOW_TEXT = '본문은 대시보드 창에서만 볼 수 있습니다. papyrn 실행 중 열리는 http://127.0.0.1 주소로 접속해 주세요.';
var BODY_TEXT_STALE_PAGE_TEXT = '본문을 불러오지 못했습니다. 페이지를 새로 고친 뒤 다시 열어 주세요.';

function loadBodyText(details) {
  if (!details.open || details.getAttribute('data-loaded') === 'true') return;
  var pre = details.querySelector('.body-text-content');
  if (!pre) return;
  if (location.protocol === 'file:') {
    pre.textContent = BODY_TEXT_ONLY_IN_WINDOW_TEXT;
    return;
  }
  pre.textContent = '불러오는 중...';
  var id = details.getAttribute('data-row-id') || '';
  fetch('/document-text?id=' + encodeURIComponent(id), { headers: { 'X-Papyrn-Chat-Token': chatToken() } })
    .then(function (response) {
      return response.json().then(function (reply) { return { status: response.status, reply: reply }; });
    })
    .then(function (answer) {
      var reply = answer.reply;
      if (replyIsOk(reply) && typeof reply.text === 'string') {
        pre.textContent = reply.text;
        details.setAttribute('data-loaded', 'true');
      } else if (answer.status === 403) {
        pre.textContent = BODY_TEXT_STALE_PAGE_TEXT;
      } else {
        pre.textContent = (reply && typeof reply.error === 'string' && reply.error) || BODY_TEXT_STALE_PAGE_TEXT;
      }
    }, function () { pre.textContent = CONNECTION_FAILURE_TEXT; });
}

// The dialog "기한 고치기": one row per deadline the card shows (what is due and
// by when), rows added and removed, then saved in place of the document's
// deadlines, or, for a card already corrected, put back as the document gave
// them ("원래대로"). Saving reloads the page on the card, like any card write;
// a refusal or a failure is shown in the dialog, which keeps what was typed.
var DEFAULT_DEADLINE_LABEL = '기한';

function deadlineRowHtml(label, date) {
  return '<div class="deadline-edit-row">' +
    '<input type="text" class="deadline-edit-label" maxlength="100" autocomplete="off" aria-label="무엇을"' +
    ' placeholder="무엇을 (예: 신청서 제출)" value="' + escapeHtml(label === DEFAULT_DEADLINE_LABEL ? '' : label) + '">' +
    '<input type="text" class="deadline-edit-date" maxlength="100" autocomplete="off" aria-label="언제까지"' +
    ' placeholder="언제까지 (예: 2027. 1. 15.(금) 17:00까지)" value="' + escapeHtml(date) + '">' +
    '<button type="button" class="deadline-edit-remove" aria-label="이 기한 지우기" title="이 기한 지우기">×</button>' +
    '</div>';
}

function cardDeadlines(btn) {
  try {
    var list = JSON.parse(btn.getAttribute('data-deadlines') || '[]');
    return Array.isArray(list) ? list : [];
  } catch (e) {
    return [];
  }
}

function showDeadlineDialog(card, deadlines, corrected) {
  return new Promise(function (resolve) {
    var previous = document.activeElement;
    var key = card.getAttribute('data-group') || '';
    var backdrop = document.createElement('div');
    backdrop.className = 'page-dialog-backdrop';
    var rows = deadlines.map(function (d) { return deadlineRowHtml(String(d.label || ''), String(d.date || '')); });
    if (!rows.length) rows.push(deadlineRowHtml('', ''));
    backdrop.innerHTML =
      '<div class="page-dialog deadline-dialog" role="dialog" aria-modal="true" aria-labelledby="deadlineDialogTitle"' +
      ' aria-describedby="deadlineDialogHint" data-kind="deadlines">' +
      '<div class="page-dialog-message" id="deadlineDialogTitle">기한 고치기</div>' +
      '<div class="deadline-dialog-hint" id="deadlineDialogHint">고친 기한이 카드와 달력, 일정 내보내기에 쓰입니다. ' +
      '날짜를 2027. 1. 15.처럼 적으면 달력에 놓입니다. 기한이 없으면 모든 줄을 지우고 저장하세요.</div>' +
      '<div class="deadline-edit-rows">' + rows.join('') + '</div>' +
      '<button type="button" class="deadline-edit-add">+ 기한 추가</button>' +
      '<div class="deadline-dialog-status" role="status"></div>' +
      '<div class="page-dialog-buttons">' +
      (corrected ? '<button type="button" class="deadline-edit-reset">원래대로</button>' : '') +
      '<button type="button" class="page-dialog-cancel">취소</button>' +
      '<button type="button" class="page-dialog-ok">저장</button></div></div>';
    var box = backdrop.firstChild;
    var list = box.querySelector('.deadline-edit-rows');
    var status = box.querySelector('.deadline-dialog-status');

    function close() {
      if (!backdrop.parentNode) return;
      backdrop.parentNode.removeChild(backdrop);
      if (previous && previous.isConnected && typeof previous.focus === 'function') previous.focus();
      resolve();
    }

    function send(payload) {
      status.textContent = '저장 중...';
      postJsonWithToken('/card-deadlines', payload).then(
        function (reply) {
          if (replyIsOk(reply)) reloadPage(key);
          else status.textContent = refusalReason(reply) || (reply && reply.error) || '저장 실패';
        },
        function () { status.textContent = CONNECTION_FAILURE_TEXT; });
    }

    function save() {
      var deadlines = Array.prototype.map.call(list.querySelectorAll('.deadline-edit-row'), function (row) {
        return {
          label: row.querySelector('.deadline-edit-label').value.trim(),
          date: row.querySelector('.deadline-edit-date').value.trim(),
        };
      });
      send({ doc_key: key, deadlines: deadlines });
    }

    list.addEventListener('click', function (evt) {
      var remove = evt.target.closest('.deadline-edit-remove');
      if (!remove) return;
      var row = remove.closest('.deadline-edit-row');
      var next = row.nextElementSibling || row.previousElementSibling;
      row.parentNode.removeChild(row);
      var focus = next ? next.querySelector('.deadline-edit-remove') : box.querySelector('.deadline-edit-add');
      focus.focus();
    });
    box.querySelector('.deadline-edit-add').onclick = function () {
      list.insertAdjacentHTML('beforeend', deadlineRowHtml('', ''));
      list.lastElementChild.querySelector('.deadline-edit-label').focus();
    };
    box.querySelector('.page-dialog-ok').onclick = save;
    box.querySelector('.page-dialog-cancel').onclick = close;
    var reset = box.querySelector('.deadline-edit-reset');
    if (reset) reset.onclick = function () { send({ doc_key: key, reset: true }); };
    box.addEventListener('keydown', function (evt) {
      if (evt.key === 'Escape') {
        evt.preventDefault();
        close();
      } else if (isConfirmingEnter(evt)) {
        evt.preventDefault();
        save();
      } else if (evt.key === 'Tab') {
        keepTabInside(evt, box);
      }
    });
    backdrop.addEventListener('mousedown', function (evt) {
      if (evt.target === backdrop) evt.preventDefault();
    });
    document.body.appendChild(backdrop);
    var first = box.querySelector('.deadline-edit-label');
    if (first) first.focus();
  });
}

function editDeadlines(btn) {
  var card = enclosingCard(btn);
  if (!card) return;
  var deadlines = cardDeadlines(btn);
  var corrected = btn.getAttribute('data-corrected') === 'true';
  var shown = pageDialogQueue.then(function () { return showDeadlineDialog(card, deadlines, corrected); });
  pageDialogQueue = shown.then(function () {}, function () {});
}

function applyFilters() {
  var search = document.getElementById('search');
  var q = search ? search.value.trim().toLowerCase() : '';
  var cards = document.querySelectorAll('.card');
  for (var i = 0; i < cards.length; i++) {
    var card = cards[i];
    var matchesSearch = !q || (card.getAttribute('data-search') || '').indexOf(q) !== -1;
    var matchesType = activeType === 'all' || activeType === card.getAttribute('data-doctype');
    var matchesAssignment = activeAssignment === 'all' || activeAssignment === card.getAttribute('data-assignment');
    card.style.display = matchesSearch && matchesType && matchesAssignment ? '' : 'none';
  }
}

function filterCards() {
  applyFilters();
  rememberPlace();
}

function markActiveTab(tabs, btn) {
  for (var i = 0; i < tabs.length; i++) tabs[i].classList.remove('active');
  if (btn) btn.classList.add('active');
}

function setType(type, btn) {
  activeType = type;
  markActiveTab(document.querySelectorAll('.type-tab:not(.assignment-tab)'), btn);
  applyFilters();
  rememberPlace();
}

function setAssignmentFilter(assignment, btn) {
  activeAssignment = assignment;
  markActiveTab(document.querySelectorAll('.assignment-tab'), btn);
  applyFilters();
  rememberPlace();
}

// Cards without a value go last in either direction; values compare as plain
// strings, so ISO times and dates order by time.
function compareSortValues(va, vb) {
  if (!va && !vb) return 0;
  if (!va) return 1;
  if (!vb) return -1;
  if (va === vb) return 0;
  var ascending = va < vb ? -1 : 1;
  return sortDesc ? -ascending : ascending;
}

function sortCards() {
  var list = document.getElementById('cardList');
  if (!list) return;
  var select = document.getElementById('sortField');
  var attribute = select && select.value === 'receipt' ? 'data-receipt' : 'data-processed';
  var cards = Array.prototype.slice.call(list.querySelectorAll('.card'));
  // Array.prototype.sort is stable, so cards with equal values keep their order.
  cards.sort(function (a, b) {
    return compareSortValues(a.getAttribute(attribute) || '', b.getAttribute(attribute) || '');
  });
  for (var i = 0; i < cards.length; i++) list.appendChild(cards[i]);
  rememberPlace();
}

function toggleSortDir() {
  sortDesc = !sortDesc;
  var button = document.getElementById('sortDir');
  if (button) button.textContent = sortDesc ? '내림차순 ▼' : '오름차순 ▲';
  sortCards();
}

function isUserTyping() {
  var el = document.activeElement;
  if (!el) return false;
  return el.tagName === 'INPUT' || el.tagName === 'TEXTAREA' || el.isContentEditable === true;
}

function hasUnsentText() {
  var fields = document.querySelectorAll('.card-note-input, #chatInput');
  for (var i = 0; i < fields.length; i++) {
    if (fields[i].value.trim()) return true;
  }
  return false;
}

// True while a reload would cost the user their place or their work: typing,
// a card open, a filter, search or sort set, the page scrolled down, a dialog
// open, text or images not yet sent, an answer still awaited.
function isUserBusy() {
  if (isUserTyping() || isPageDialogOpen() || hasUnsentText()) return true;
  if (document.querySelector('.card.open')) return true;
  if (activeType !== 'all' || activeAssignment !== 'all' || !sortDesc) return true;
  var search = document.getElementById('search');
  var select = document.getElementById('sortField');
  if ((search && search.value.trim()) || (select && select.value === 'receipt')) return true;
  if ((window.scrollY || document.documentElement.scrollTop) > 0) return true;
  return chatImages.length > 0 || chatRunningTurns.length > 0;
}

// The row count of a status fingerprint ("count:latest time"), or null.
function fingerprintCount(fingerprint) {
  var n = parseInt(String(fingerprint).split(':')[0], 10);
  return isNaN(n) ? null : n;
}

function firstOpenCardKey() {
  var card = document.querySelector('#cardList .card.open');
  return card ? card.getAttribute('data-group') || '' : '';
}

var AUTO_REFRESH_TEXTS = {
  revision: '공문 정리가 바뀌었습니다 · 새로고침',
  reconnected: '대시보드 서버에 다시 연결됐습니다 · 새로고침',
};

// Shows the banner once; later calls update its text. `kind` is what the poll
// found (see dashboardChange); without one, new documents.
function showAutoRefreshBanner(fingerprint, kind) {
  var banner = document.querySelector('.auto-refresh-banner');
  if (!autoRefreshBannerShown) {
    autoRefreshBannerShown = true;
    banner = document.createElement('button');
    banner.className = 'auto-refresh-banner';
    banner.onclick = function () { reloadPage(firstOpenCardKey()); };
    document.body.appendChild(banner);
  }
  if (!banner) return;
  if (kind && kind !== 'documents') {
    banner.textContent = AUTO_REFRESH_TEXTS[kind];
    return;
  }
  var before = fingerprintCount(initialStatusFingerprint);
  var now = fingerprint === undefined ? null : fingerprintCount(fingerprint);
  var added = before === null || now === null ? 0 : now - before;
  banner.textContent = added > 0 ? '새 공문 ' + added + '건 · 새로고침' : '새 공문이 처리됐습니다 · 새로고침';
}

// The poll asks /api/watch for the fingerprint, the revision (bumped by every
// change of a row, such as a re-analysis) and the watcher's state; a server
// from before that route answers 404, and is asked /api/status from then on.
// A page opened as a file has no server to ask and stays silent.
var WATCH_PATH = '/api/watch';
var STATUS_PATH = '/api/status';
var SERVER_GONE_POLLS = 2;
var SERVER_GONE_TEXT = '대시보드 서버에 연결할 수 없습니다 — 감시 프로그램을 켜 주세요';
var watchRouteMissing = false;
var pollsMissedInARow = 0;
// Set when the server answers again after it was gone: it may have been
// restarted with a new page token, which would refuse every write of this page.
var serverCameBack = false;

function isStaticPage() {
  return location.protocol === 'file:';
}

function fetchJson(path) {
  return fetch(path).then(function (response) { return response.json(); });
}

// Resolves with the server's state: the reply of /api/watch, or of /api/status
// from an older server. Rejects when the server cannot be reached or answers
// no JSON object.
function fetchDashboardState() {
  var asked = watchRouteMissing
    ? fetchJson(STATUS_PATH)
    : fetch(WATCH_PATH).then(function (response) {
      if (response.status !== 404) return response.json();
      watchRouteMissing = true;
      return fetchJson(STATUS_PATH);
    });
  return asked.then(function (state) {
    if (!state || typeof state !== 'object') throw new Error('no state');
    return state;
  });
}

// 'documents' when the fingerprint differs from the page's, 'revision' when
// only the revision does, 'reconnected' after the server came back; else ''.
function dashboardChange(state) {
  if (state.fingerprint && state.fingerprint !== initialStatusFingerprint) return 'documents';
  var revision = state.revision;
  if (typeof initialRevision !== 'undefined' && revision !== undefined && revision !== null &&
      String(revision) !== String(initialRevision)) {
    return 'revision';
  }
  return serverCameBack ? 'reconnected' : '';
}

// What the watcher has waiting for the AI, for the line under the tiles; empty
// when no watcher runs or nothing waits.
function watcherQueueText(watcher) {
  if (!watcher || typeof watcher !== 'object' || watcher.running !== true) return '';
  var waiting = (Number(watcher.waiting_new) || 0) + (Number(watcher.waiting_backlog) || 0);
  var parts = [];
  if (waiting > 0) parts.push('AI 요약 대기 ' + waiting + '건');
  if (typeof watcher.analysing === 'string' && watcher.analysing) parts.push('요약 중: ' + watcher.analysing);
  return parts.join(' · ');
}

function showWatcherQueue(watcher) {
  var text = watcherQueueText(watcher);
  var line = document.getElementById('watcherQueue');
  if (!text) {
    if (line) line.remove();
    return;
  }
  if (!line) {
    var after = document.querySelector('.wrap .analysis-backlog') || document.querySelector('.wrap .stats');
    if (!after) return;
    line = document.createElement('p');
    line.id = 'watcherQueue';
    line.className = 'watcher-queue';
    line.setAttribute('role', 'status');
    after.insertAdjacentElement('afterend', line);
  }
  line.textContent = text;
}

// "YYYY-MM-DDTHH:MM:SS" as the line shows it: "오늘 09:30", "1월 3일 09:30", or
// with the year when it is not this one; '' for anything else.
function arrivalText(text, now) {
  var m = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})/.exec(typeof text === 'string' ? text : '');
  if (!m) return '';
  var year = Number(m[1]);
  var month = Number(m[2]);
  var day = Number(m[3]);
  var time = m[4] + ':' + m[5];
  if (year === now.getFullYear() && month === now.getMonth() + 1 && day === now.getDate()) return '오늘 ' + time;
  var date = month + '월 ' + day + '일 ';
  return (year === now.getFullYear() ? '' : year + '년 ') + date + time;
}

// The parts of the line under the title: whether a watcher runs and on which
// folders, whether it summarises with an AI (and if not, why and how to turn it
// on), and when its last document came. `watcher` null: none ever wrote its
// state here.
function watcherLineParts(watcher, now) {
  if (!watcher || typeof watcher !== 'object' || watcher.running !== true) return ['감시 프로그램이 꺼져 있습니다'];
  var folders = Array.isArray(watcher.folders)
    ? watcher.folders.filter(function (f) { return typeof f === 'string' && f; }) : [];
  var watched = folders.join(', ');
  // The Downloads folder is watched for 공문 only, which the user should know.
  if (watched && watcher.downloads_default === true) watched += ' (다운로드 폴더: HWP·HWPX·PDF만)';
  var parts = ['감시 중' + (watched ? ': ' + watched : '')];
  var why = typeof watcher.ai_why === 'string' ? watcher.ai_why : '';
  if (watcher.ai_on === true) parts.push('AI 요약 켜짐' + (why ? ' (' + why + ')' : ''));
  else parts.push('AI 요약 꺼짐' + (why ? ' — ' + why : ''));
  var arrival = arrivalText(watcher.last_arrival, now);
  if (arrival) parts.push('마지막 공문 ' + arrival);
  return parts;
}

function showWatcherLine(watcher) {
  var line = document.getElementById('watcherLine');
  if (!line) return;
  var parts = watcherLineParts(watcher, new Date());
  line.textContent = parts.join(' · ');
  line.classList.toggle('watcher-off', !(watcher && watcher.running === true));
  line.hidden = false;
}

// A reply without the watcher's key (an older server's /api/status) says
// nothing about it: the line stays as it was.
function showWatcherState(state) {
  if (!('watcher' in state)) return;
  showWatcherQueue(state.watcher);
  showWatcherLine(state.watcher);
}

function showServerGoneBanner(shown) {
  var banner = document.querySelector('.server-gone-banner');
  if (!shown) {
    if (banner) banner.remove();
    return;
  }
  if (banner) return;
  banner = document.createElement('div');
  banner.className = 'server-gone-banner';
  banner.setAttribute('role', 'alert');
  banner.textContent = SERVER_GONE_TEXT;
  document.body.appendChild(banner);
}

function pollAnswered(state) {
  if (pollsMissedInARow >= SERVER_GONE_POLLS) serverCameBack = true;
  pollsMissedInARow = 0;
  showServerGoneBanner(false);
  showWatcherState(state);
}

function pollMissed() {
  pollsMissedInARow++;
  if (pollsMissedInARow >= SERVER_GONE_POLLS) showServerGoneBanner(true);
}

function pollDashboardStatus() {
  if (typeof initialStatusFingerprint === 'undefined' || isStaticPage()) return;
  fetchDashboardState().then(function (state) {
    pollAnswered(state);
    var change = dashboardChange(state);
    if (!change) return;
    if (isUserBusy()) showAutoRefreshBanner(state.fingerprint, change);
    else reloadPage();
  }, pollMissed);
}

// The line of what waits for the AI stands from the page's load on, not only
// from the first poll; this one question never reloads the page.
function loadWatcherQueue() {
  if (isStaticPage()) return;
  fetch(WATCH_PATH).then(function (response) {
    if (response.status === 404) {
      watchRouteMissing = true;
      return null;
    }
    return response.json();
  }).then(function (state) {
    if (state && typeof state === 'object') showWatcherState(state);
  }, function () {});
}

if (!isStaticPage()) setInterval(pollDashboardStatus, STATUS_POLL_INTERVAL_MS);

var CALENDAR_WEEKDAYS = ['일', '월', '화', '수', '목', '금', '토'];

function pad2(n) {
  var s = String(n);
  while (s.length < 2) s = '0' + s;
  return s;
}

function shiftMonth(delta) {
  var total = calYear * 12 + (calMonth - 1) + delta;
  calYear = Math.floor(total / 12);
  calMonth = total - calYear * 12 + 1;
  renderCalendarBody();
  updateAddress(function (params) { params.set('month', calYear + '-' + pad2(calMonth)); });
}

// Calendar days are computed in UTC, where every day has 24 hours, and with
// setUTCFullYear, which (unlike the Date constructor) keeps years below 100.
function utcDay(year, month, day) {
  var d = new Date(0);
  d.setUTCFullYear(year, month - 1, day);
  return d;
}

function isoDateText(year, month, day) {
  var y = String(year);
  while (y.length < 4) y = '0' + y;
  return y + '-' + pad2(month) + '-' + pad2(day);
}

function localTodayText() {
  var now = new Date();
  return isoDateText(now.getFullYear(), now.getMonth() + 1, now.getDate());
}

function readScheduleItems() {
  var el = document.getElementById('scheduleData');
  if (!el) return [];
  try {
    var items = JSON.parse(el.textContent);
    return Array.isArray(items) ? items : [];
  } catch (e) {
    return [];
  }
}

function calendarCellHtml(dateText, day, dim, isToday, dayItems) {
  var cls = 'cal-cell' + (dim ? ' dim' : '') + (isToday ? ' today' : '') + (dayItems.length ? ' has-items' : '');
  var html = '<div class="' + cls + '" data-date="' + escapeHtml(dateText) + '"';
  if (dayItems.length) {
    html += ' role="button" tabindex="0" onclick="selectDay(\'' + escapeHtml(dateText) + '\')"';
  }
  html += '>';
  var allDone = dayItems.length > 0 && dayItems.every(function (item) { return item && item.status === 'done'; });
  html += '<span class="' + (allDone ? 'cal-daynum cal-daynum-done' : 'cal-daynum') + '">' + day + '</span>';
  if (dayItems.length) html += '<span class="cal-dot">' + dayItems.length + '</span>';
  return html + '</div>';
}

function renderCalendarBody() {
  var items = readScheduleItems();
  var byDate = {};
  var undated = [];
  items.forEach(function (item) {
    var date = item && item.date;
    if (date) {
      var key = String(date);
      if (!Object.prototype.hasOwnProperty.call(byDate, key)) byDate[key] = [];
      byDate[key].push(item);
    } else {
      undated.push(item || {});
    }
  });

  var title = document.getElementById('calTitle');
  if (title) title.textContent = calYear + '년 ' + calMonth + '월 일정';

  var first = utcDay(calYear, calMonth, 1);
  var firstWeekday = first.getUTCDay();
  var daysInMonth = utcDay(calYear, calMonth + 1, 0).getUTCDate();
  var weeks = Math.min(6, Math.max(4, Math.ceil((firstWeekday + daysInMonth) / 7)));
  var today = localTodayText();

  var grid = '<div class="cal-grid">';
  CALENDAR_WEEKDAYS.forEach(function (name) { grid += '<div class="cal-wd">' + name + '</div>'; });
  var monthItems = [];
  for (var i = 0; i < weeks * 7; i++) {
    var d = utcDay(calYear, calMonth, 1 + i - firstWeekday);
    var year = d.getUTCFullYear();
    var month = d.getUTCMonth() + 1;
    var dateText = isoDateText(year, month, d.getUTCDate());
    var dayItems = Object.prototype.hasOwnProperty.call(byDate, dateText) ? byDate[dateText] : [];
    monthItems = monthItems.concat(dayItems);
    grid += calendarCellHtml(dateText, d.getUTCDate(), year !== calYear || month !== calMonth, dateText === today,
      dayItems);
  }
  grid += '</div>';

  monthItems.sort(function (a, b) {
    var da = String(a.date);
    var db = String(b.date);
    return da < db ? -1 : da > db ? 1 : 0;
  });

  var html = grid;
  html += '<div class="agenda-title">이번 달 일정 (' + monthItems.length + '건) ' +
    '<button class="agenda-reset" id="agendaResetBtn" onclick="selectDay(null)" style="display:none">전체보기</button></div>';
  if (monthItems.length) {
    html += '<ul class="agenda-list" id="agendaList">' +
      monthItems.map(function (item) { return agendaItemHtml(item, true); }).join('') + '</ul>';
  } else {
    html += '<div class="empty-mini" id="agendaList">이번 달 일정이 없습니다.</div>';
  }
  if (undated.length) {
    html += '<div class="agenda-title">날짜 미정</div><ul class="agenda-list undated">' +
      undated.slice(0, MAX_UNDATED_AGENDA_ITEMS).map(function (item) { return agendaItemHtml(item, false); }).join('') +
      '</ul>';
  }

  var body = document.getElementById('calBody');
  if (body) {
    body.innerHTML = html;
    markDeadlines(body);
  }
}

function agendaItemHtml(item, withDate) {
  var date = item.date ? String(item.date) : '';
  var noteCount = Number(item.note_count) || 0;
  var html = '<li class="agenda-item" data-date="' + escapeHtml(date) + '" data-status="' + escapeHtml(item.status) + '">';
  html += '<div class="agenda-head" role="button" tabindex="0" aria-expanded="false" onclick="toggleAgenda(this)">';
  if (withDate) html += '<span class="agenda-date">' + escapeHtml(date.substring(5)) + '</span>';
  html += '<span class="agenda-name">' + escapeHtml(item.filename) + '</span>';
  if (noteCount !== 0) {
    html += '<span class="agenda-note-badge" title="메모 ' + noteCount + '건">📝' + noteCount + '</span>';
  }
  html += '<span class="agenda-chevron">▶</span></div>';
  html += '<div class="agenda-body">';
  html += '<div class="agenda-org">' + escapeHtml(item.organization || '발신기관 미상') + '</div>';
  html += '<div class="agenda-raw">' + escapeHtml(item.deadline_text) + '</div>';
  if (noteCount !== 0) html += '<div class="agenda-note-preview">💬 ' + escapeHtml(item.latest_note) + '</div>';
  html += '<button class="agenda-jump" data-jump="' + escapeHtml(item.group_key) +
    '" onclick="jumpToCard(this.dataset.jump)">카드 보기 →</button>';
  return html + '</div></li>';
}

function selectDay(date) {
  var selected = document.querySelectorAll('.cal-cell.selected');
  for (var i = 0; i < selected.length; i++) selected[i].classList.remove('selected');
  var list = document.getElementById('agendaList');
  var entries = list ? list.querySelectorAll('li') : [];
  var reset = document.getElementById('agendaResetBtn');
  if (!date) {
    for (var j = 0; j < entries.length; j++) entries[j].style.display = '';
    if (reset) reset.style.display = 'none';
    return;
  }
  var cell = document.querySelector('.cal-cell[data-date="' + CSS.escape(date) + '"]');
  if (cell) cell.classList.add('selected');
  for (var k = 0; k < entries.length; k++) {
    entries[k].style.display = entries[k].getAttribute('data-date') === date ? '' : 'none';
  }
  if (reset) reset.style.display = '';
}

function toggleAgenda(head) {
  var item = head.closest('.agenda-item');
  if (!item) return;
  var open = item.classList.toggle('open');
  head.setAttribute('aria-expanded', open ? 'true' : 'false');
}

// Deadlines read against the page's own clock, on the server's markup and on
// every rebuild alike, so a page kept open or saved as a file never shows a
// stale count: a card marked 완료 is done; for every other card a past date is
// overdue ("지남"), today "오늘", and the next seven days "D-n".
var DUE_SOON_DAYS = 7;

function isoDayNumber(text) {
  var m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(String(text || ''));
  if (!m) return null;
  return Math.round(utcDay(Number(m[1]), Number(m[2]), Number(m[3])).getTime() / 86400000);
}

function deadlineState(dateText, status, todayNumber) {
  if (status === 'done') return { cls: 'due-done', label: '' };
  var day = isoDayNumber(dateText);
  if (day === null) return null;
  var left = day - todayNumber;
  if (left < 0) return { cls: 'due-overdue', label: '지남' };
  if (left === 0) return { cls: 'due-today', label: '오늘' };
  if (left <= DUE_SOON_DAYS) return { cls: 'due-soon', label: 'D-' + left };
  return null;
}

// The tag ("지남", "오늘", "D-n") goes after `anchor` inside the element, or at its end.
function markDeadline(el, dateText, status, anchor, todayNumber) {
  el.classList.remove('due-done', 'due-overdue', 'due-today', 'due-soon');
  var old = el.querySelector('.due-tag');
  if (old) old.remove();
  var state = deadlineState(dateText, status, todayNumber);
  if (!state) return;
  el.classList.add(state.cls);
  if (!state.label) return;
  var tag = document.createElement('span');
  tag.className = 'due-tag';
  tag.textContent = state.label;
  if (anchor) anchor.parentNode.insertBefore(tag, anchor.nextSibling);
  else el.appendChild(tag);
}

function markDeadlines(root) {
  var today = isoDayNumber(localTodayText());
  var items = root.querySelectorAll('.agenda-item[data-date]');
  for (var i = 0; i < items.length; i++) {
    var date = items[i].getAttribute('data-date');
    if (!date) continue;
    markDeadline(items[i], date, items[i].getAttribute('data-status') || '', items[i].querySelector('.agenda-date'),
      today);
  }
  var rows = root.querySelectorAll('dd[data-due]');
  for (var j = 0; j < rows.length; j++) {
    var card = rows[j].closest('.card');
    markDeadline(rows[j], rows[j].getAttribute('data-due'), card ? card.getAttribute('data-status') || '' : '', null,
      today);
  }
}

function jumpToCard(key) {
  if (!key) return;
  var card = cardOfKey(key);
  if (!card) return;
  setCardOpen(card, true);
  card.scrollIntoView({ behavior: 'smooth', block: 'center' });
  // A second jump within the flash restarts the animation and its timer.
  card.classList.remove('flash');
  void card.offsetWidth;
  card.classList.add('flash');
  clearTimeout(card.flashTimer);
  card.flashTimer = setTimeout(function () { card.classList.remove('flash'); }, CARD_FLASH_MS);
}

// Chat
// Sends messages with pasted images and shows the answers without a reload,
// with the documents each answer drew on; stops a send that is still waiting;
// switches the backend, starts a new conversation and opens the archive.
// renderMarkdown must give, for every text, exactly the HTML of the server's
// markdown renderer, and chatSourcesHtml the server's row of sources, so that
// an answer looks the same after the next reload.

var chatImages = [];

var CHAT_MAX_IMAGES = 3;

// The ids of the sends that wait for their answer; while there is one, the
// send button stops them.
var chatRunningTurns = [];

var CHAT_SEND_TEXT = '보내기';
var CHAT_IMAGES_NEED_API_TEXT = '이미지 붙여넣기는 api 백엔드에서만 지원됩니다 (대시보드에서 API 모드로 전환하세요).';
// The server's answer to a send that the user stopped: a notice, not an error.
var CHAT_STOPPED_TEXT = '요청을 중지했습니다.';
var CHAT_STOP_TEXT = '중지';
var SOURCE_NAME_CHARS = 24;

// The server's patterns run under PCRE2 with Unicode properties, whose "\s" is
// not JavaScript's (it holds U+0085 and U+180E, and not U+FEFF); its trimming
// takes Unicode White_Space and U+001C..U+001F. Both sets are spelled out here.
var MD_SPACE = '\\t\\n\\v\\f\\r \\x85\\xa0\\u1680\\u180e\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000';
var MD_TRIM_CHAR_RE = /[\t\n\v\f\r\x1c-\x1f \x85\xa0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000]/;

// A dot of the server's patterns stops at a line feed only, hence [^\n] below.
var MD_CODE_BLOCK_RE = /```[a-zA-Z0-9]*\n?([\s\S]*?)```/gu;
var MD_LINK_RE = new RegExp('\\[([^\\]]+)\\]\\((https?://[^' + MD_SPACE + ')]+)\\)', 'gu');
var MD_BOLD_RE = /\*\*([^\n]+?)\*\*/gu;
var MD_CODE_RE = /`([^`\n]+?)`/gu;
var MD_UL_RE = new RegExp('^[-*][' + MD_SPACE + ']+([^\\n]*)', 'u');
var MD_OL_RE = new RegExp('^\\p{Nd}+\\.[' + MD_SPACE + ']+([^\\n]*)', 'u');
var MD_HEADING_RE = new RegExp('^(#{1,3})[' + MD_SPACE + ']+([^\\n]*)', 'u');
var MD_QUOTE_RE = /^&gt; ?([^\n]*)/u;
var MD_TABLE_ROW_RE = /^\|[^\n]*\|$/u;
var MD_TABLE_SEP_RE = new RegExp(
  '^\\|?S*:?-{2,}:?S*(\\|S*:?-{2,}:?S*)*\\|?$'.replace(/S/g, '[' + MD_SPACE + ']'), 'u');
var MD_PLACEHOLDER_RE = /\u0000BLOCK(\d+)\u0000/g;

function mdTrim(s) {
  var start = 0;
  var end = s.length;
  while (start < end && MD_TRIM_CHAR_RE.test(s.charAt(start))) start++;
  while (end > start && MD_TRIM_CHAR_RE.test(s.charAt(end - 1))) end--;
  return s.slice(start, end);
}

function mdTableCells(line) {
  var rest = mdTrim(line).replace(/^\|+/, '').replace(/\|+$/, '');
  return rest.split('|').map(mdTrim);
}

function mdTableRowHtml(tag, line) {
  return '<tr>' + mdTableCells(line).map(function (cell) {
    return '<' + tag + '>' + cell + '</' + tag + '>';
  }).join('') + '</tr>';
}

// The server replaces NUL characters first, so that no input can forge a
// code-block placeholder; the same here.
function mdCleanInput(text) {
  var s = text === null || text === undefined ? '' : String(text);
  return s.replace(/\u0000/g, '\ufffd');
}

function renderMarkdown(text) {
  var html = escapeHtml(mdCleanInput(text));
  var blocks = [];
  html = html.replace(MD_CODE_BLOCK_RE, function (m, code) {
    blocks.push('<pre><code>' + code + '</code></pre>');
    return '\u0000BLOCK' + (blocks.length - 1) + '\u0000';
  });
  html = html.replace(MD_LINK_RE, function (m, label, href) {
    return '<a href="' + href + '" target="_blank" rel="noopener noreferrer">' + label + '</a>';
  });
  html = html.replace(MD_BOLD_RE, function (m, inner) { return '<strong>' + inner + '</strong>'; });
  html = html.replace(MD_CODE_RE, function (m, inner) { return '<code>' + inner + '</code>'; });

  var lines = html.split('\n');
  var out = [];
  var items = [];
  var kind = '';
  function flush() {
    if (items.length && kind === 'quote') {
      out.push('<blockquote>' + items.join('<br>') + '</blockquote>');
      items = [];
    } else if (items.length) {
      var tag = kind === 'numbered' ? 'ol' : 'ul';
      out.push('<' + tag + '>' + items.map(function (item) { return '<li>' + item + '</li>'; }).join('') +
        '</' + tag + '>');
      items = [];
    }
    kind = '';
  }
  function addItem(k, item) {
    if (kind !== k) {
      flush();
      kind = k;
    }
    items.push(item);
  }
  var i = 0;
  while (i < lines.length) {
    var line = lines[i];
    if (i + 1 < lines.length && MD_TABLE_ROW_RE.test(mdTrim(line)) && MD_TABLE_SEP_RE.test(mdTrim(lines[i + 1]))) {
      flush();
      var table = '<table><thead>' + mdTableRowHtml('th', line) + '</thead><tbody>';
      var j = i + 2;
      for (; j < lines.length && MD_TABLE_ROW_RE.test(mdTrim(lines[j])); j++) table += mdTableRowHtml('td', lines[j]);
      out.push(table + '</tbody></table>');
      i = j;
      continue;
    }
    var m = MD_HEADING_RE.exec(line);
    if (m) {
      flush();
      out.push('<h' + m[1].length + '>' + m[2] + '</h' + m[1].length + '>');
    } else if ((m = MD_QUOTE_RE.exec(line))) {
      addItem('quote', m[1]);
    } else if ((m = MD_UL_RE.exec(line))) {
      addItem('bullet', m[1]);
    } else if ((m = MD_OL_RE.exec(line))) {
      addItem('numbered', m[1]);
    } else {
      flush();
      out.push(line);
    }
    i++;
  }
  flush();
  return out.join('<br>').replace(MD_PLACEHOLDER_RE, function (m, index) { return blocks[Number(index)]; });
}

// The backend the panel shows; the server's select holds it.
function chatBackend() {
  var select = document.getElementById('chatBackendSelect');
  return select ? select.value : '';
}

function setChatStatus(text) {
  var status = document.getElementById('chatStatus');
  if (status) status.textContent = text;
}

function handleChatPaste(evt) {
  var data = evt && evt.clipboardData;
  var items = data && data.items ? data.items : [];
  var item = null;
  for (var i = 0; i < items.length; i++) {
    if (String(items[i].type || '').indexOf('image/') === 0) {
      item = items[i];
      break;
    }
  }
  if (!item) return;
  if (chatBackend() !== 'api') {
    setChatStatus(CHAT_IMAGES_NEED_API_TEXT);
    return;
  }
  if (chatImages.length >= CHAT_MAX_IMAGES) {
    setChatStatus('이미지는 최대 3장까지 첨부할 수 있습니다.');
    return;
  }
  var file = item.getAsFile();
  if (!file) return;
  evt.preventDefault();
  var reader = new FileReader();
  reader.onload = function () {
    // Two quick pastes may both pass the check above before either is read.
    if (chatImages.length >= CHAT_MAX_IMAGES) {
      setChatStatus('이미지는 최대 3장까지 첨부할 수 있습니다.');
      return;
    }
    chatImages.push({ dataUrl: String(reader.result), mimeType: file.type || 'image/png' });
    renderChatImagePreview();
    saveImageDraft();
  };
  reader.readAsDataURL(file);
}

function removeChatImage(idx) {
  if (idx >= 0 && idx < chatImages.length) chatImages.splice(idx, 1);
  renderChatImagePreview();
  saveImageDraft();
}

function renderChatImagePreview() {
  var box = document.getElementById('chatImagePreview');
  if (!box) return;
  var html = '';
  if (chatImages.length) {
    html += '<div class="chat-image-warn">⚠ 이미지는 마스킹되지 않고 그대로 AI에 전송됩니다. 개인정보가 보이는 사진은 피해주세요.</div>';
  }
  chatImages.forEach(function (image, idx) {
    html += '<div class="chat-image-preview-item"><img src="' + escapeHtml(image.dataUrl) +
      '" alt="첨부 이미지 미리보기"><button type="button" class="chat-image-preview-remove" onclick="removeChatImage(' +
      idx + ')">×</button></div>';
  });
  box.innerHTML = html;
}

// The log shows its latest message: the page is built anew after every memo,
// mark and backend switch, and a long conversation would open on its first one.
function scrollChatLogToEnd() {
  var log = document.getElementById('chatLog');
  if (log) log.scrollTop = log.scrollHeight;
}

function newTurnId() {
  var bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  var id = '';
  for (var i = 0; i < bytes.length; i++) id += ('0' + bytes[i].toString(16)).slice(-2);
  return id;
}

function updateChatSendButton() {
  var button = document.querySelector('.chat-send');
  if (button) button.textContent = chatRunningTurns.length ? CHAT_STOP_TEXT : CHAT_SEND_TEXT;
}

// The name as the server shows it: cut by characters (code points), not by
// UTF-16 units, with an ellipsis.
function shownSourceName(name) {
  var chars = Array.from(name);
  return chars.length <= SOURCE_NAME_CHARS ? name : chars.slice(0, SOURCE_NAME_CHARS - 1).join('') + '…';
}

function chatSourcesHtml(sources) {
  if (!Array.isArray(sources)) return '';
  var entries = '';
  sources.forEach(function (source) {
    if (!source || typeof source !== 'object' || typeof source.filename !== 'string' || !source.filename) return;
    var key = source.group_key;
    var onPage = typeof key === 'string' &&
      document.querySelector('.card[data-group="' + CSS.escape(key) + '"]') !== null;
    var title = escapeHtml(source.filename);
    var shown = escapeHtml(shownSourceName(source.filename));
    if (onPage) {
      entries += '<button class="chat-source" data-jump="' + escapeHtml(key) + '" title="' + title +
        '" onclick="jumpToCard(this.dataset.jump)">' + shown + '</button>';
    } else {
      entries += '<span class="chat-source chat-source-off" title="' + title + '">' + shown + '</span>';
    }
  });
  return entries ? '<div class="chat-sources"><span class="chat-sources-label">참고한 공문</span>' + entries + '</div>' : '';
}

function appendChatNotice(text) {
  var log = document.getElementById('chatLog');
  if (!log) return;
  var notice = document.createElement('div');
  notice.className = 'chat-notice';
  notice.textContent = text;
  log.appendChild(notice);
  scrollChatLogToEnd();
}

// A send that failed gives its question and images back, so nothing typed is
// lost; only into an empty input, since the user may already have typed the next.
function restoreChatQuestion(text, pending) {
  var input = document.getElementById('chatInput');
  if (!input || input.value.trim() || chatImages.length) return;
  input.value = text;
  saveTextDraft(CHAT_DRAFT_KEY, text);
  chatImages = pending.slice(0, CHAT_MAX_IMAGES);
  renderChatImagePreview();
  saveImageDraft();
}

// `hint`, for a failed send, says in Korean what to do; it stands above the
// error text, which is shown as the server sent it.
function appendChatBubble(role, text, images, sources, hint) {
  var log = document.getElementById('chatLog');
  if (!log) return;
  var notice = log.querySelector('.empty-mini');
  if (notice) notice.remove();
  var bubble = document.createElement('div');
  bubble.className = 'chat-bubble chat-' + role;
  var html = '';
  if (images && images.length) {
    html += '<div class="chat-bubble-images">' + images.map(function (url) {
      return '<img class="chat-bubble-img" src="' + escapeHtml(url) + '" alt="첨부 이미지">';
    }).join('') + '</div>';
  }
  if (hint) html += '<div class="chat-hint">' + escapeHtml(hint) + '</div>';
  html += role === 'assistant' ? renderMarkdown(text) : escapeHtml(text);
  bubble.innerHTML = html;
  log.appendChild(bubble);
  var row = role === 'assistant' ? chatSourcesHtml(sources) : '';
  if (row) log.insertAdjacentHTML('beforeend', row);
  scrollChatLogToEnd();
}

// The send button: it sends, or, while sends wait for their answers, stops them.
function sendChat() {
  if (chatRunningTurns.length) {
    stopChat();
    return;
  }
  submitChat();
}

function stopChat() {
  chatRunningTurns.forEach(function (id) {
    postJsonWithToken('/ai-chat/stop', { turn_id: id }).then(function () {}, function () {
      setChatStatus(CONNECTION_FAILURE_TEXT);
    });
  });
}

function finishChatTurn(id) {
  var at = chatRunningTurns.indexOf(id);
  if (at >= 0) chatRunningTurns.splice(at, 1);
  updateChatSendButton();
}

function submitChat() {
  var input = document.getElementById('chatInput');
  if (!input) return;
  var text = input.value.trim();
  if (!text && !chatImages.length) return;
  var pending = chatImages.slice();
  appendChatBubble('user', text, pending.map(function (image) { return image.dataUrl; }));
  input.value = '';
  saveTextDraft(CHAT_DRAFT_KEY, '');
  chatImages = [];
  renderChatImagePreview();
  saveImageDraft();
  setChatStatus('AI 응답을 기다리는 중...');
  var images = pending.map(function (image) {
    return { base64: image.dataUrl.slice(image.dataUrl.indexOf(',') + 1), mime_type: image.mimeType };
  });
  var turnId = newTurnId();
  chatRunningTurns.push(turnId);
  updateChatSendButton();
  postJsonWithToken('/ai-chat/send', { message: text, images: images, turn_id: turnId }).then(function (reply) {
    finishChatTurn(turnId);
    setChatStatus('');
    if (replyIsOk(reply)) {
      appendChatBubble('assistant', reply.reply, null, reply.sources);
      return;
    }
    var error = (reply && reply.error) || '';
    var hint = reply && typeof reply.hint === 'string' ? reply.hint : '';
    if (error === CHAT_STOPPED_TEXT) appendChatNotice(CHAT_STOPPED_TEXT);
    else appendChatBubble('assistant', '오류: ' + (error || '알 수 없는 오류'), null, null, hint);
    restoreChatQuestion(text, pending);
  }, function () {
    finishChatTurn(turnId);
    setChatStatus(CONNECTION_FAILURE_TEXT);
    restoreChatQuestion(text, pending);
  });
}

function chatKeydown(evt) {
  // The Enter that confirms a Hangul syllable in composition is the IME's.
  if (evt.isComposing || evt.keyCode === 229) return;
  if (evt.key === 'Enter' && !evt.shiftKey) {
    evt.preventDefault();
    submitChat();
  }
}

function setChatBackend(value) {
  setChatStatus('전환 중...');
  postJsonWithToken('/chat-settings', { backend: value }).then(function (reply) {
    if (replyIsOk(reply)) {
      reloadPage();
      return;
    }
    setChatStatus((reply && reply.error) || '전환 실패');
  }, function () {
    setChatStatus(CONNECTION_FAILURE_TEXT);
  });
}

function startNewChat() {
  askConfirm('지금 대화를 보관하고 새 대화를 시작할까요?\n(지금까지의 대화는 삭제되지 않고 별도 파일로 보관됩니다)')
    .then(function (confirmed) {
      if (!confirmed) return;
      postJsonWithToken('/chat-new', {}).then(function (reply) {
        if (replyIsOk(reply)) {
          reloadPage();
          return;
        }
        showAlert('새 대화 시작에 실패했습니다.');
      }, function () {
        showAlert(CONNECTION_FAILURE_TEXT);
      });
    });
}

function toggleChatArchive(el) {
  var archive = el.closest('.chat-archive');
  if (archive) archive.classList.toggle('open');
}

function toggleArchiveItem(el) {
  var item = el.closest('.chat-archive-item');
  if (item) item.classList.toggle('open');
}

// Drafts
// What the user typed and has not sent outlives any reload of the page (the
// banner's, 새로고침's, a card write's): a memo per card, keyed by its group key,
// and the chat message in the tab's session storage; the chat's pending images
// in IndexedDB under an id of this tab's own, or, when they do not fit there,
// a note after the reload that they are gone. A draft that is sent or cleared
// is forgotten. Storage that is missing or full never stops the page.

var MEMO_DRAFT_PREFIX = 'papyrn.draft.memo.';
var CHAT_DRAFT_KEY = 'papyrn.draft.chat';
var DRAFT_TAB_KEY = 'papyrn.draft.tab';
var IMAGES_LOST_KEY = 'papyrn.draft.images-lost';
var IMAGE_DRAFT_DB = 'papyrn-drafts';
var IMAGE_DRAFT_STORE = 'chat-images';
// Images of a tab closed with images pending are removed a day later, by the
// next page that loads.
var IMAGE_DRAFT_MAX_AGE_MS = 24 * 3600 * 1000;

function readDraftItem(key) {
  try {
    return window.sessionStorage.getItem(key) || '';
  } catch (e) {
    return '';
  }
}

// Stores `text` under `key`, or forgets the key when the text is blank.
function saveTextDraft(key, text) {
  try {
    if (String(text || '').trim()) window.sessionStorage.setItem(key, text);
    else window.sessionStorage.removeItem(key);
  } catch (e) {}
}

function memoDraftKey(card) {
  return MEMO_DRAFT_PREFIX + (card.getAttribute('data-group') || '');
}

function forgetMemoDraft(card) {
  saveTextDraft(memoDraftKey(card), '');
}

// This tab's id for its images in IndexedDB, made on first use; empty without
// session storage, where the images cannot be told apart from other tabs'.
function draftTabId(make) {
  var id = readDraftItem(DRAFT_TAB_KEY);
  if (id || !make) return id;
  saveTextDraft(DRAFT_TAB_KEY, newTurnId());
  return readDraftItem(DRAFT_TAB_KEY);
}

var imageDraftDb = null;

function openImageDraftDb() {
  if (!imageDraftDb) {
    imageDraftDb = new Promise(function (resolve, reject) {
      var request = window.indexedDB.open(IMAGE_DRAFT_DB, 1);
      request.onupgradeneeded = function () { request.result.createObjectStore(IMAGE_DRAFT_STORE); };
      request.onsuccess = function () { resolve(request.result); };
      request.onerror = function () { reject(request.error); };
    });
  }
  return imageDraftDb;
}

// Runs `act` on the store in one transaction; resolves with the result of the
// request it returns once the transaction is complete.
function imageDraftTransaction(mode, act) {
  return openImageDraftDb().then(function (db) {
    return new Promise(function (resolve, reject) {
      var tx = db.transaction(IMAGE_DRAFT_STORE, mode);
      var request = act(tx.objectStore(IMAGE_DRAFT_STORE));
      tx.oncomplete = function () { resolve(request ? request.result : undefined); };
      tx.onerror = tx.onabort = function () { reject(tx.error); };
    });
  });
}

// Keeps the pending images as they are now. Transactions run in the order they
// are made, so the last change is the one that stays.
function saveImageDraft() {
  var images = chatImages.map(function (image) { return { dataUrl: image.dataUrl, mimeType: image.mimeType }; });
  var id = draftTabId(images.length > 0);
  if (!id) {
    saveTextDraft(IMAGES_LOST_KEY, images.length ? String(images.length) : '');
    return;
  }
  Promise.resolve().then(function () {
    return imageDraftTransaction('readwrite', function (store) {
      return images.length ? store.put({ images: images, saved_at: Date.now() }, id) : store.delete(id);
    });
  }).then(function () {
    saveTextDraft(IMAGES_LOST_KEY, '');
  }, function () {
    saveTextDraft(IMAGES_LOST_KEY, images.length ? String(images.length) : '');
  });
}

function isDraftImage(image) {
  return !!image && typeof image.dataUrl === 'string' && image.dataUrl.indexOf('data:image/') === 0 &&
    typeof image.mimeType === 'string';
}

function forgetStaleImageDrafts(ownId) {
  var oldest = Date.now() - IMAGE_DRAFT_MAX_AGE_MS;
  imageDraftTransaction('readwrite', function (store) {
    var walk = store.openCursor();
    walk.onsuccess = function () {
      var cursor = walk.result;
      if (!cursor) return;
      if (cursor.key !== ownId && !(cursor.value && cursor.value.saved_at >= oldest)) cursor.delete();
      cursor.continue();
    };
    return null;
  }).catch(function () {});
}

function restoreImageDraft() {
  var lost = Number(readDraftItem(IMAGES_LOST_KEY)) || 0;
  if (lost > 0) {
    setChatStatus('붙여 넣었던 이미지 ' + lost + '장은 보관할 자리가 없어 새로고침 때 사라졌습니다. 다시 붙여 넣어 주세요.');
    saveTextDraft(IMAGES_LOST_KEY, '');
  }
  var id = draftTabId(false);
  Promise.resolve().then(function () {
    forgetStaleImageDrafts(id);
    if (!id) return null;
    return imageDraftTransaction('readonly', function (store) { return store.get(id); });
  }).then(function (record) {
    var images = record && Array.isArray(record.images) ? record.images.filter(isDraftImage) : [];
    if (!images.length) return;
    // Images pasted while the draft was being read go after it.
    var pastedMeanwhile = chatImages.length > 0;
    chatImages = images.concat(chatImages).slice(0, CHAT_MAX_IMAGES);
    renderChatImagePreview();
    if (pastedMeanwhile) saveImageDraft();
  }, function () {});
}

function restoreDrafts() {
  var cards = document.querySelectorAll('#cardList .card');
  for (var i = 0; i < cards.length; i++) {
    var memo = readDraftItem(memoDraftKey(cards[i]));
    var input = cards[i].querySelector('.card-note-input');
    if (!memo || !input) continue;
    input.value = memo;
    setCardOpen(cards[i], true);
  }
  var chat = document.getElementById('chatInput');
  var message = readDraftItem(CHAT_DRAFT_KEY);
  if (chat && message && !chat.value) chat.value = message;
  restoreImageDraft();
}

document.addEventListener('input', function (evt) {
  var el = evt.target;
  if (!el || !el.classList) return;
  if (el.classList.contains('card-note-input')) {
    var card = enclosingCard(el);
    if (card) saveTextDraft(memoDraftKey(card), el.value);
  } else if (el.id === 'chatInput') {
    saveTextDraft(CHAT_DRAFT_KEY, el.value);
  }
});

// Pictures in the log take their height only once decoded, hence again on load.
scrollChatLogToEnd();
window.addEventListener('load', scrollChatLogToEnd);

// Card heads, day cells and agenda heads are buttons to the keyboard as well:
// Enter or Space activates the one that has the focus.
document.addEventListener('keydown', function (evt) {
  if (evt.key !== 'Enter' && evt.key !== ' ') return;
  var el = evt.target;
  if (!el || el.tagName === 'BUTTON' || !el.getAttribute || el.getAttribute('role') !== 'button') return;
  evt.preventDefault();
  el.click();
});

restoreDrafts();
restorePlace();
markDeadlines(document);
loadWatcherQueue();
