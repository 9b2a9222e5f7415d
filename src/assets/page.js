// page script

// Chat
// Sends messages with pasted images and shows the answers without a reload,
// switches the backend, starts a new conversation and opens the archive.
// renderMarkdown must give, for every text, exactly the HTML of the server's
// markdown renderer, so that an answer looks the same after the next reload.

var chatImages = [];

var CHAT_MAX_IMAGES = 3;
var CHAT_CONNECTION_FAILURE = '서버에 연결할 수 없습니다. papyrn 실행 중 열리는 http://127.0.0.1 주소로 접속해 주세요.';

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

// POSTs a payload in the page's request form; resolves with the reply read as
// JSON, rejects when the request does not complete or the reply is not JSON.
function postChat(path, payload) {
  return fetch(path, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Papyrn-Chat-Token': chatToken() },
    body: JSON.stringify(payload),
  }).then(function (response) { return response.json(); });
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

function appendChatBubble(role, text, images) {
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
  log.scrollTop = log.scrollHeight;
}

function sendChat() {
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
  postChat('/ai-chat/send', { message: text, images: images }).then(function (reply) {
    setChatStatus('');
    if (reply && reply.ok) {
      appendChatBubble('assistant', reply.reply, null);
    } else {
      appendChatBubble('assistant', '오류: ' + ((reply && reply.error) || '알 수 없는 오류'), null);
    }
  }, function () {
    setChatStatus(CHAT_CONNECTION_FAILURE);
  });
}

function chatKeydown(evt) {
  // The Enter that confirms a Hangul syllable in composition is the IME's.
  if (evt.isComposing || evt.keyCode === 229) return;
  if (evt.key === 'Enter' && !evt.shiftKey) {
    evt.preventDefault();
    sendChat();
  }
}

function setChatBackend(value) {
  setChatStatus('전환 중...');
  postChat('/chat-settings', { backend: value }).then(function (reply) {
    if (reply && reply.ok) {
      location.reload();
      return;
    }
    setChatStatus((reply && reply.error) || '전환 실패');
  }, function () {
    setChatStatus(CHAT_CONNECTION_FAILURE);
  });
}

function startNewChat() {
  if (!confirm('지금 대화를 보관하고 새 대화를 시작할까요?\n(지금까지의 대화는 삭제되지 않고 별도 파일로 보관됩니다)')) return;
  postChat('/chat-new', {}).then(function (reply) {
    if (reply && reply.ok) {
      location.reload();
      return;
    }
    alert('새 대화 시작에 실패했습니다.');
  }, function () {
    alert(CHAT_CONNECTION_FAILURE);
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
