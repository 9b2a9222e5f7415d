// The chat panel in a real browser against the real server: the markdown twin,
// pasted images, the Enter key, sending with a fake claude tool on PATH, failed
// sends and the hint of what to do, the documents an answer drew on, stopping a
// send that waits, backend switches, a new conversation and the archive.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, writeFileSync, chmodSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startDashboard, launchBrowser } from './harness.mjs';
import { answerDialogs, pasteImage, previewSources } from './page_helpers.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const MARKDOWN_CASES = JSON.parse(readFileSync(join(here, '../render/markdown_cases.json'), 'utf8'));
const CONNECTION_FAILURE = '서버에 연결할 수 없습니다. papyrn 실행 중 열리는 http://127.0.0.1 주소로 접속해 주세요.';

// Answers like claude: the conversation arrives on standard input, the answer
// goes to standard output. The last user message decides what it does.
const FAKE_CLAUDE = `#!/bin/sh
last=$(awk '
  /^\\[사용자\\] / { sub(/^\\[사용자\\] /, ""); message = $0; on = 1; next }
  /^\\[AI\\]/ { on = 0; next }
  on { message = message "\\n" $0 }
  END { print message }')
case "$last" in
  *실패*) echo '요청을 처리할 수 없습니다'; exit 3 ;;
  *멈춤*) sleep 300 & wait ;;
  *표*) cat <<'ANSWER'
**정리**했습니다.
| 항목 | 기한 | 비고 |
|---|---|---|
| 제출 | 9월 5일 | \`서식\` 사용 |
- 첫째
- 둘째
\`\`\`json
{"a": 1}
\`\`\`
ANSWER
  ;;
  *) printf '답변: %s\\n' "$last" ;;
esac
`;

let dashboard, browser, toolDir;
before(async () => {
  toolDir = mkdtempSync(join(tmpdir(), 'dashboard-fake-tools-'));
  writeFileSync(join(toolDir, 'claude'), FAKE_CLAUDE);
  chmodSync(join(toolDir, 'claude'), 0o755);
  writeFileSync(join(toolDir, 'xdg-open'), '#!/bin/sh\nexit 0\n');
  chmodSync(join(toolDir, 'xdg-open'), 0o755);
  dashboard = await startDashboard({
    sample: 12,
    env: {
      PATH: `${toolDir}:${process.env.PATH}`,
      PAPYRN_CHAT_BACKEND: 'cli',
      PAPYRN_CHAT_CLI_PROVIDER: 'claude',
      PAPYRN_CHAT_CLI_EXECUTABLE: 'claude',
      PAPYRN_CHAT_TIMEOUT: '20',
      PAPYRN_API_KEY: '',
    },
  });
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await dashboard?.stop();
  if (toolDir) rmSync(toolDir, { recursive: true, force: true });
});

async function openPage() {
  const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } });
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(String(e)));
  await page.goto(dashboard.url);
  return page;
}

function writeHistory(turns) {
  writeFileSync(dashboard.env.PAPYRN_CHAT_HISTORY_FILE, JSON.stringify(turns, null, 2));
}

const bubbles = (page) => page.locator('#chatLog .chat-bubble');

test('an answer shows the documents it drew on, and a source jumps to its card', async () => {
  writeHistory([]);
  const page = await openPage();
  await page.fill('#chatInput', '현장체험학습 안전 관리');
  await page.click('.chat-send');
  const row = page.locator('#chatLog .chat-sources');
  await row.waitFor();
  assert.equal(await row.locator('.chat-sources-label').innerText(), '참고한 공문');
  const source = row.locator('button.chat-source').first();
  const name = await source.getAttribute('title');
  assert.ok(name.includes('현장체험학습'), name);
  const key = await source.getAttribute('data-jump');
  await source.click();
  const card = page.locator(`.card[data-group="${key.replace(/"/g, '\\"')}"]`);
  await page.waitForFunction((k) => document.querySelector(`.card[data-group="${CSS.escape(k)}"]`).classList.contains('flash'), key);
  assert.ok((await card.getAttribute('class')).includes('open'));
  // The same row, from the server's markup, after a reload.
  const live = await row.innerHTML();
  await page.reload();
  assert.equal(await page.locator('#chatLog .chat-sources').innerHTML(), live);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the send button stops a send that waits; the stop is a notice and the question comes back', async () => {
  writeHistory([]);
  const page = await openPage();
  const button = page.locator('.chat-send');
  await page.fill('#chatInput', '멈춤 질문');
  await button.click();
  await page.waitForFunction(() => document.querySelector('.chat-send').textContent === '중지');
  const stop = page.waitForResponse((r) => r.url().endsWith('/ai-chat/stop'));
  await button.click();
  assert.deepEqual(await (await stop).json(), { ok: true });
  await page.locator('#chatLog .chat-notice').waitFor();
  assert.equal(await page.locator('#chatLog .chat-notice').innerText(), '요청을 중지했습니다.');
  assert.equal(await bubbles(page).count(), 1, 'no error bubble');
  assert.equal(await page.locator('#chatInput').inputValue(), '멈춤 질문');
  assert.equal(await button.innerText(), '보내기');
  assert.deepEqual(JSON.parse(readFileSync(dashboard.env.PAPYRN_CHAT_HISTORY_FILE, 'utf8')), []);
  assert.deepEqual(page.errors, []);
  await page.close();
});
const statusText = (page) => page.locator('#chatStatus').textContent();

// Shows another backend in the panel's select without asking the server to
// switch, as a page whose server changed the setting meanwhile would.
const choosePanelBackend = (page, value) =>
  page.evaluate((v) => { document.getElementById('chatBackendSelect').value = v; }, value);

test('the markdown twin gives the server renderer\'s output for every case of the table', async () => {
  const page = await openPage();
  const results = await page.evaluate((cases) => cases.map((c) => ({ name: c.name, got: renderMarkdown(c.input) })),
    MARKDOWN_CASES);
  for (let i = 0; i < MARKDOWN_CASES.length; i++) {
    assert.equal(results[i].got, MARKDOWN_CASES[i].expected, `case "${MARKDOWN_CASES[i].name}"`);
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the server and the twin render the same for white space that JavaScript and PCRE2 classify apart', async () => {
  const inputs = [
    ...MARKDOWN_CASES.map((c) => c.input),
    '-\u0085a', '-\u180ea', '-\ufeffa', '*\u2028b', '1.\u0085x', '٣. 아랍 숫자', '１０. 전각',
    '\u001c|a|\u001f\n|--|\n|1|', '\u0085|a|\n\u0085|--|\u0085', '\ufeff|a|\n|--|', '|a|\n|--\u180e|',
    '| a\u0085| b |\n|--|--|', '[x](https://e.com/a\u0085b)', '[x](https://e.com/a\ufeffb)', '[x](https://e.com/a\u180eb)',
    '**a\rb**', '**a\u2028b**', '- a\u2028b', '`a\rb`', '```\u0085\ncode```', '$& $1 $$ ```\n$&\n```',
  ];
  writeHistory(inputs.map((content) => ({ role: 'assistant', content })));
  const page = await openPage();
  const mismatches = await page.evaluate((inputs) => {
    const server = [...document.querySelectorAll('#chatLog .chat-bubble')].map((b) => b.innerHTML);
    const probe = document.createElement('div');
    const out = [];
    inputs.forEach((input, i) => {
      probe.innerHTML = renderMarkdown(input);
      if (probe.innerHTML !== server[i]) out.push({ input, client: probe.innerHTML, server: server[i] });
    });
    return { count: server.length, out };
  }, inputs);
  assert.equal(mismatches.count, inputs.length);
  assert.deepEqual(mismatches.out, []);
  await page.close();
  writeHistory([]);
});

test('a pasted image appears with its warning, at most three wait, and removing one renumbers the rest', async () => {
  const page = await openPage();
  assert.equal(await pasteImage(page, '#ff0000'), false, 'the command-line backend takes no image');
  assert.equal(await statusText(page), '이미지 붙여넣기는 api 백엔드에서만 지원됩니다 (대시보드에서 API 모드로 전환하세요).');
  assert.equal(await page.locator('#chatImagePreview').innerHTML(), '');
  await choosePanelBackend(page, 'api');
  const textOnly = await page.evaluate(() => {
    const data = new DataTransfer();
    data.setData('text/plain', '글자만');
    const event = new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true });
    document.getElementById('chatInput').dispatchEvent(event);
    return event.defaultPrevented;
  });
  assert.equal(textOnly, false, 'a paste of text only is left to the browser');
  assert.equal(await page.locator('#chatImagePreview').innerHTML(), '');

  assert.equal(await pasteImage(page, '#ff0000', true), true, 'an image with text takes the image and no text');
  await page.locator('.chat-image-preview-item').first().waitFor();
  assert.equal(await page.locator('#chatImagePreview .chat-image-warn').textContent(),
    '⚠ 이미지는 마스킹되지 않고 그대로 AI에 전송됩니다. 개인정보가 보이는 사진은 피해주세요.');
  assert.equal(await page.locator('#chatInput').inputValue(), '');

  await pasteImage(page, '#00ff00');
  await pasteImage(page, '#0000ff');
  await page.waitForFunction(() => chatImages.length === 3);
  const three = await previewSources(page);
  assert.equal(three.length, 3);
  assert.ok(three.every((src) => src.startsWith('data:image/png;base64,')));
  assert.equal(new Set(three).size, 3);

  assert.equal(await pasteImage(page, '#ffff00'), false, 'a fourth image is refused without taking the paste');
  assert.equal(await statusText(page), '이미지는 최대 3장까지 첨부할 수 있습니다.');
  assert.equal((await previewSources(page)).length, 3);

  await page.locator('.chat-image-preview-remove').nth(1).click();
  assert.deepEqual(await previewSources(page), [three[0], three[2]]);
  const handlers = await page.locator('.chat-image-preview-remove').evaluateAll((bs) => bs.map((b) => b.getAttribute('onclick')));
  assert.deepEqual(handlers, ['removeChatImage(0)', 'removeChatImage(1)']);
  assert.equal(await page.locator('#chatImagePreview .chat-image-warn').count(), 1);

  await page.locator('.chat-image-preview-remove').nth(0).click();
  await page.locator('.chat-image-preview-remove').nth(0).click();
  assert.equal(await page.locator('#chatImagePreview').innerHTML(), '', 'no warning once nothing waits');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('Shift+Enter breaks the line, Enter in a composition does nothing, Enter alone sends', async () => {
  const page = await openPage();
  const input = page.locator('#chatInput');
  const before = await bubbles(page).count();
  await input.click();
  await page.keyboard.type('첫 줄');
  await page.keyboard.press('Shift+Enter');
  await page.keyboard.type('둘째 줄');
  assert.equal(await input.inputValue(), '첫 줄\n둘째 줄');
  assert.equal(await bubbles(page).count(), before);

  const composing = await page.evaluate(() => {
    const el = document.getElementById('chatInput');
    const events = [
      new KeyboardEvent('keydown', { key: 'Enter', isComposing: true, bubbles: true, cancelable: true }),
      new KeyboardEvent('keydown', { key: 'Enter', keyCode: 229, bubbles: true, cancelable: true }),
    ];
    return events.map((e) => (el.dispatchEvent(e), [e.keyCode, e.isComposing, e.defaultPrevented]));
  });
  assert.deepEqual(composing, [[0, true, false], [229, false, false]]);
  assert.equal(await input.inputValue(), '첫 줄\n둘째 줄');
  assert.equal(await bubbles(page).count(), before);

  await page.keyboard.press('Enter');
  assert.equal(await input.inputValue(), '', 'Enter inserts no line break and empties the input');
  const user = bubbles(page).nth(before);
  assert.equal(await user.getAttribute('class'), 'chat-bubble chat-user');
  assert.equal(await user.textContent(), '첫 줄\n둘째 줄');
  await page.locator('#chatLog .chat-assistant').last().waitFor();
  assert.equal(await page.locator('#chatLog .chat-assistant').last().innerHTML(), '답변: 첫 줄<br>둘째 줄');
  assert.equal(await statusText(page), '');
  await page.close();
});

test('a sent message shows the question and the answer without a reload, and the same after one', async () => {
  writeHistory([]);
  const page = await openPage();
  assert.equal(await page.locator('#chatLog .empty-mini').count(), 1);
  await page.evaluate(() => { window.notReloaded = true; });
  let posted;
  page.on('request', (r) => { if (r.url().endsWith('/ai-chat/send')) posted = r; });
  let release;
  const held = new Promise((r) => { release = r; });
  await page.route('**/ai-chat/send', async (route) => { await held; await route.continue(); });
  await page.locator('#chatInput').fill('  기한을 표로 정리해줘 <b>&  ');
  await page.locator('.chat-send').click();
  assert.equal(await page.locator('#chatLog .empty-mini').count(), 0, 'the empty notice goes');
  assert.equal(await statusText(page), 'AI 응답을 기다리는 중...');
  release();
  const answer = page.locator('#chatLog .chat-assistant');
  await answer.waitFor();
  await page.unroute('**/ai-chat/send');
  assert.equal(await page.evaluate(() => window.notReloaded), true);
  assert.equal(await statusText(page), '');
  assert.equal(await page.locator('#chatLog .chat-user').textContent(), '기한을 표로 정리해줘 <b>&');

  assert.equal(posted.headers()['content-type'], 'application/json');
  assert.equal(posted.headers()['x-papyrn-chat-token'], await page.evaluate(() => chatToken()));
  const sent = JSON.parse(posted.postData());
  assert.match(sent.turn_id, /^[0-9a-f]{32}$/, 'every send carries a fresh id by which it can be stopped');
  assert.equal(posted.postData(), JSON.stringify({ message: '기한을 표로 정리해줘 <b>&', images: [], turn_id: sent.turn_id }));

  assert.equal(await answer.locator('table th').count(), 3);
  assert.equal(await answer.locator('table td code').textContent(), '서식');
  assert.equal(await answer.locator('ul li').count(), 2);
  assert.equal(await answer.locator('pre code').textContent(), '{"a": 1}\n');
  assert.equal(await answer.locator('strong').textContent(), '정리');
  const markup = () => bubbles(page).evaluateAll((all) => all.map((b) => b.outerHTML));
  const live = await markup();

  await page.reload();
  assert.deepEqual(await markup(), live, 'the log reads the same after a reload');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('failed sends give the question and images back into an empty input: a tool failure, a refusal, a lost server, images', async () => {
  const page = await openPage();
  const before = await bubbles(page).count();

  await page.locator('#chatInput').fill('이번에는 실패해줘');
  await page.keyboard.press('Enter');
  await page.locator('#chatLog .chat-bubble').nth(before + 1).waitFor();
  assert.equal(await bubbles(page).nth(before + 1).getAttribute('class'), 'chat-bubble chat-assistant');
  assert.match(await bubbles(page).nth(before + 1).textContent(),
    /^오류: claude CLI 호출 실패\(종료 코드 3\): 요청을 처리할 수 없습니다/);
  assert.equal(await page.locator('#chatInput').inputValue(), '이번에는 실패해줘');

  await page.route('**/ai-chat/send', (route) => route.fulfill({ contentType: 'application/json', body: '{"ok": false}' }));
  await page.locator('#chatInput').fill('거절');
  await page.keyboard.press('Enter');
  await page.locator('#chatLog .chat-bubble').nth(before + 3).waitFor();
  assert.equal(await bubbles(page).nth(before + 3).textContent(), '오류: 알 수 없는 오류');
  await page.unroute('**/ai-chat/send');

  await page.route('**/ai-chat/send', (route) => route.abort());
  await page.locator('#chatInput').fill('연결 끊김');
  await page.keyboard.press('Enter');
  await page.waitForFunction((t) => document.getElementById('chatStatus').textContent === t, CONNECTION_FAILURE);
  assert.equal(await bubbles(page).count(), before + 5, 'the user bubble stays, no answer bubble');
  assert.equal(await bubbles(page).last().textContent(), '연결 끊김');
  assert.equal(await page.locator('#chatInput').inputValue(), '연결 끊김', 'the text comes back');
  await page.unroute('**/ai-chat/send');

  // The user has typed the next question before the failure arrives: it stays.
  let fail;
  await page.route('**/ai-chat/send', async (route) => {
    await new Promise((r) => { fail = r; });
    await route.fulfill({ contentType: 'application/json', body: '{"ok": false, "error": "시간 초과"}' });
  });
  await page.locator('#chatInput').fill('첫 질문');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('chatInput').value === '');
  await page.locator('#chatInput').fill('다음 질문');
  fail();
  await page.locator('#chatLog .chat-bubble').nth(before + 6).waitFor();
  assert.equal(await bubbles(page).nth(before + 6).textContent(), '오류: 시간 초과');
  assert.equal(await page.locator('#chatInput').inputValue(), '다음 질문');
  await page.unroute('**/ai-chat/send');
  await page.locator('#chatInput').fill('');

  // The panel shows the api backend while the server still has the other one.
  await choosePanelBackend(page, 'api');
  await pasteImage(page, '#123456');
  await page.waitForFunction(() => chatImages.length === 1);
  const dataUrl = (await previewSources(page))[0];
  // Held until the preview has been seen empty, then passed on to the server.
  let pass;
  await page.route('**/ai-chat/send', async (route) => {
    await new Promise((r) => { pass = r; });
    await route.continue();
  });
  const request = page.waitForRequest('**/ai-chat/send');
  await page.locator('.chat-send').click();
  const payload = JSON.parse((await request).postData());
  assert.deepEqual(payload, { message: '', images: [{ base64: dataUrl.slice(dataUrl.indexOf(',') + 1), mime_type: 'image/png' }],
    turn_id: payload.turn_id });
  assert.equal(await page.locator('#chatImagePreview').innerHTML(), '');
  assert.equal(await bubbles(page).nth(before + 7).locator('img.chat-bubble-img').getAttribute('src'), dataUrl);
  pass();
  await page.locator('#chatLog .chat-bubble').nth(before + 8).waitFor();
  await page.unroute('**/ai-chat/send');
  assert.equal(await bubbles(page).nth(before + 8).textContent(),
    '오류: 이미지 붙여넣기는 api 백엔드에서만 지원됩니다 (대시보드에서 API 모드로 전환하세요).');
  assert.deepEqual(await previewSources(page), [dataUrl], 'the image waits again');

  await page.reload();
  assert.equal(await bubbles(page).count(), before, 'failed exchanges are not kept');
  await page.close();
});

test('a failed send shows what to do above its error text, which stays as the server sent it', async () => {
  const page = await openPage();
  const hint = 'claude에 로그인되어 있지 않습니다. 터미널에서 <claude>를 실행해 로그인한 뒤 다시 물어보세요.';
  const error = 'claude CLI 호출 실패(종료 코드 1): Invalid API key · Please run /login';
  await page.route('**/ai-chat/send', (route) => route.fulfill({
    contentType: 'application/json', body: JSON.stringify({ ok: false, error, hint }),
  }));
  const before = await bubbles(page).count();
  await page.locator('#chatInput').fill('힌트가 붙는 실패');
  await page.keyboard.press('Enter');
  const answer = bubbles(page).nth(before + 1);
  await answer.waitFor();
  assert.equal(await answer.locator('.chat-hint').textContent(), hint);
  assert.ok(await answer.evaluate((b) => b.firstElementChild.classList.contains('chat-hint')), 'the hint comes first');
  assert.equal(await answer.textContent(), hint + '오류: ' + error);
  await page.unroute('**/ai-chat/send');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('backend switch: a refusal keeps the chosen value and says why; a success reloads on the new backend', async () => {
  const page = await openPage();
  const select = page.locator('#chatBackendSelect');
  await page.evaluate(() => { window.notReloaded = true; });

  await page.evaluate(() => setChatBackend('web'));
  await page.waitForFunction(() => document.getElementById('chatStatus').textContent === '잘못된 백엔드 값입니다');

  await page.route('**/chat-settings', (route) => route.fulfill({ contentType: 'application/json', body: '{"ok": false, "error": null}' }));
  await select.selectOption('api');
  await page.waitForFunction(() => document.getElementById('chatStatus').textContent === '전환 실패');
  assert.equal(await select.inputValue(), 'api');
  await page.unroute('**/chat-settings');

  await page.route('**/chat-settings', (route) => route.abort());
  await page.evaluate(() => setChatBackend('api'));
  await page.waitForFunction((t) => document.getElementById('chatStatus').textContent === t, CONNECTION_FAILURE);
  await page.unroute('**/chat-settings');
  assert.equal(await page.evaluate(() => window.notReloaded), true);

  await Promise.all([page.waitForEvent('load'), page.evaluate(() => setChatBackend('api'))]);
  assert.equal(await page.locator('.chat-panel-title').textContent(), 'AI에게 물어보기 (API · glm-5.3 (openai))');
  assert.equal(await page.locator('.chat-backend-warning').count(), 1);
  assert.equal(await select.inputValue(), 'api');

  await Promise.all([page.waitForEvent('load'), select.selectOption('cli')]);
  assert.equal(await page.locator('.chat-panel-title').textContent(), 'AI에게 물어보기 (CLI · claude)');
  assert.equal(await page.locator('.chat-backend-warning').count(), 0);
  await page.close();
});

test('a new conversation asks first, reports failures, and archives the conversation', async () => {
  writeHistory([
    { role: 'user', content: '보관될 첫 질문' },
    { role: 'assistant', content: '**보관된** 답' },
  ]);
  const page = await openPage();
  const dialogs = answerDialogs(page, [false, true, true, true, true]);
  let posts = 0;
  page.on('request', (r) => { if (r.url().endsWith('/chat-new')) posts++; });

  await page.locator('.chat-new-btn').click();
  await dialogs.until(1);
  assert.deepEqual(dialogs.asked[0], { type: 'confirm', message: '지금 대화를 보관하고 새 대화를 시작할까요?\n(지금까지의 대화는 삭제되지 않고 별도 파일로 보관됩니다)', defaultValue: '' });
  await page.waitForTimeout(200);
  assert.equal(posts, 0);

  await page.route('**/chat-new', (route) => route.fulfill({ contentType: 'application/json', body: '{"ok": false}' }));
  await page.locator('.chat-new-btn').click();
  await dialogs.until(3);
  assert.deepEqual(dialogs.asked.slice(1).map((d) => [d.type, d.message]), [
    ['confirm', dialogs.asked[0].message], ['alert', '새 대화 시작에 실패했습니다.']]);
  await page.unroute('**/chat-new');

  await page.route('**/chat-new', (route) => route.abort());
  await page.locator('.chat-new-btn').click();
  await dialogs.until(5);
  assert.deepEqual([dialogs.asked[4].type, dialogs.asked[4].message], ['alert', CONNECTION_FAILURE]);
  await page.unroute('**/chat-new');
  dialogs.stop();

  const confirmed = answerDialogs(page, [true]);
  const request = page.waitForRequest('**/chat-new');
  await Promise.all([page.waitForEvent('load'), page.locator('.chat-new-btn').click()]);
  assert.equal((await request).postData(), '{}');
  assert.equal(await page.locator('#chatLog .empty-mini').textContent(), '아직 대화가 없습니다. 아래에 질문이나 시킬 일을 입력해 보세요.');
  assert.match(await page.locator('.chat-archive-title').textContent(), /^📚 지난 대화 \(1\)/);
  assert.equal(await page.locator('.chat-archive-preview').textContent(), '보관될 첫 질문');
  confirmed.stop();
  await page.close();
});

test('the archive and each archived conversation open and close', async () => {
  const archiveDir = join(dirname(dashboard.env.PAPYRN_CHAT_HISTORY_FILE), 'chat_history_archive');
  mkdirSync(archiveDir, { recursive: true });
  writeFileSync(join(archiveDir, 'chat_history_20260101_090000.json'), JSON.stringify([
    { role: 'user', content: '예전 질문' },
    { role: 'assistant', content: '**보관된** 답' },
  ]));
  const page = await openPage();
  const archive = page.locator('.chat-archive');
  const list = page.locator('.chat-archive-list');
  const item = page.locator('.chat-archive-item', { hasText: '예전 질문' });
  const body = item.locator('.chat-archive-body');
  assert.equal(await item.locator('.chat-archive-date').textContent(), '2026-01-01 09:00');
  assert.equal(await list.isVisible(), false);
  await page.locator('.chat-archive-title').click();
  assert.match(await archive.getAttribute('class'), /\bopen\b/);
  assert.equal(await list.isVisible(), true);
  assert.equal(await body.isVisible(), false);
  await item.locator('.chat-archive-head').click();
  assert.equal(await body.isVisible(), true);
  assert.equal(await body.locator('.chat-assistant strong').textContent(), '보관된');
  await item.locator('.chat-archive-head').click();
  assert.equal(await body.isVisible(), false);
  await page.locator('.chat-archive-title').click();
  assert.equal(await list.isVisible(), false);
  assert.deepEqual(page.errors, []);
  await page.close();
});

async function waitFor(condition) {
  for (let i = 0; i < 100 && !condition(); i++) await new Promise((r) => setTimeout(r, 20));
  assert.ok(condition(), 'condition not reached in time');
}
