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

function reloadPage() {
  location.reload();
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

function toggleCard(top) {
  var card = enclosingCard(top);
  if (card) card.classList.toggle('open');
}

function openFile(evt, el) {
  if (evt) evt.preventDefault();
  var path = el.getAttribute('data-path') || '';
  Promise.resolve()
    .then(function () { return fetch('/open?path=' + encodeURIComponent(path)); })
    .catch(function () { alert(CONNECTION_FAILURE_TEXT); });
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
  postJsonWithToken('/feedback', { text: text, doc_key: card.getAttribute('data-group') || '' }).then(
    function (reply) {
      if (replyIsOk(reply)) reloadPage();
      else if (status) status.textContent = refusalReason(reply) || '저장 실패';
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

function postMarkAndReload(path, payload) {
  postJsonWithToken(path, payload).then(
    function (reply) {
      if (replyIsOk(reply)) reloadPage();
      else if (refusalReason(reply)) alert(refusalReason(reply));
    },
    function () {});
}

function setCardStatus(btn, status) {
  var card = enclosingCard(btn);
  if (!card) return;
  postMarkAndReload('/card-status', {
    doc_key: card.getAttribute('data-group') || '',
    status: toggledMark(card, 'data-status', status),
  });
}

function setCardAssignment(btn, assignment) {
  var card = enclosingCard(btn);
  if (!card) return;
  postMarkAndReload('/card-assignment', {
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
  if (!confirm(question)) return;
  postJsonWithToken('/delete-card', { filenames: cardMembers(card) || [] }).then(
    function (reply) { if (replyIsOk(reply)) reloadPage(); },
    function () { alert(SHORT_CONNECTION_FAILURE_TEXT); });
}

function linkCard(btn) {
  var card = enclosingCard(btn);
  if (!card) return;
  var groupKey = prompt('연결할 공문의 그룹 키를 입력하세요 (예: 한빛초등학교-1782).\n' +
    '대상 공문 카드를 펼치면 상단에 표시된 문서번호나 카드 URL로 확인할 수 있습니다.');
  if (!groupKey) return;
  var part = prompt('이 문서는 그 공문의 "본문"인가요, "첨부"인가요?', '첨부');
  if (!part) return;
  var members = cardMembers(card);
  if (!members || !members.length) return;
  postJsonWithToken('/link-card', { filename: String(members[0]), group_key: groupKey.trim(), part: part.trim() }).then(
    function (reply) {
      if (replyIsOk(reply)) reloadPage();
      else alert(refusalReason(reply) || '연결 실패');
    },
    function () { alert(SHORT_CONNECTION_FAILURE_TEXT); });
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
}

function markActiveTab(tabs, btn) {
  for (var i = 0; i < tabs.length; i++) tabs[i].classList.remove('active');
  if (btn) btn.classList.add('active');
}

function setType(type, btn) {
  activeType = type;
  markActiveTab(document.querySelectorAll('.type-tab:not(.assignment-tab)'), btn);
  applyFilters();
}

function setAssignmentFilter(assignment, btn) {
  activeAssignment = assignment;
  markActiveTab(document.querySelectorAll('.assignment-tab'), btn);
  applyFilters();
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

function showAutoRefreshBanner() {
  if (autoRefreshBannerShown) return;
  autoRefreshBannerShown = true;
  var banner = document.createElement('button');
  banner.className = 'auto-refresh-banner';
  banner.textContent = '새 공문이 처리됐습니다 · 새로고침';
  banner.onclick = reloadPage;
  document.body.appendChild(banner);
}

function pollDashboardStatus() {
  if (typeof initialStatusFingerprint === 'undefined') return;
  fetch('/api/status')
    .then(function (response) { return response.json(); })
    .then(function (status) {
      var fingerprint = status && status.fingerprint;
      if (!fingerprint || fingerprint === initialStatusFingerprint) return;
      if (isUserTyping()) showAutoRefreshBanner();
      else reloadPage();
    })
    .catch(function () {});
}

setInterval(pollDashboardStatus, STATUS_POLL_INTERVAL_MS);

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
  if (location.protocol !== 'file:' && window.history && typeof history.replaceState === 'function') {
    history.replaceState(history.state, '', '?month=' + calYear + '-' + pad2(calMonth));
  }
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
  if (dayItems.length) html += ' onclick="selectDay(\'' + escapeHtml(dateText) + '\')"';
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
  if (body) body.innerHTML = html;
}

function agendaItemHtml(item, withDate) {
  var date = item.date ? String(item.date) : '';
  var noteCount = Number(item.note_count) || 0;
  var html = '<li class="agenda-item" data-date="' + escapeHtml(date) + '">';
  html += '<div class="agenda-head" onclick="toggleAgenda(this)">';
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
  if (item) item.classList.toggle('open');
}

function jumpToCard(key) {
  if (!key) return;
  var card = document.querySelector('.card[data-group="' + CSS.escape(key) + '"]');
  if (!card) return;
  card.classList.add('open');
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
    if (items.length) {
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
    var m = MD_UL_RE.exec(line);
    if (m) {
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
  };
  reader.readAsDataURL(file);
}

function removeChatImage(idx) {
  if (idx >= 0 && idx < chatImages.length) chatImages.splice(idx, 1);
  renderChatImagePreview();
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

function appendChatBubble(role, text, images, sources) {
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
  chatImages = [];
  renderChatImagePreview();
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
    } else {
      appendChatBubble('assistant', '오류: ' + ((reply && reply.error) || '알 수 없는 오류'), null);
    }
  }, function () {
    finishChatTurn(turnId);
    setChatStatus(CONNECTION_FAILURE_TEXT);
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
  if (!confirm('지금 대화를 보관하고 새 대화를 시작할까요?\n(지금까지의 대화는 삭제되지 않고 별도 파일로 보관됩니다)')) return;
  postJsonWithToken('/chat-new', {}).then(function (reply) {
    if (replyIsOk(reply)) {
      reloadPage();
      return;
    }
    alert('새 대화 시작에 실패했습니다.');
  }, function () {
    alert(CONNECTION_FAILURE_TEXT);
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

// Pictures in the log take their height only once decoded, hence again on load.
scrollChatLogToEnd();
window.addEventListener('load', scrollChatLogToEnd);
