// A model that runs on the PC itself, set up as the user guide says: an
// OpenAI-compatible local server's /v1/chat/completions as PAPYRN_API_BASE_URL,
// any text as the key. The stand-in here answers like such a server (and, like
// them, ignores the key); the question reaches it already filtered.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { startDashboard, launchBrowser } from './harness.mjs';

let local, dashboard, browser;
const received = [];

before(async () => {
  local = createServer((req, res) => {
    let body = '';
    req.setEncoding('utf8');
    req.on('data', (chunk) => { body += chunk; });
    req.on('end', () => {
      received.push({ method: req.method, url: req.url, authorization: req.headers.authorization, body: JSON.parse(body) });
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify({
        id: 'chatcmpl-local', object: 'chat.completion', model: 'qwen2.5:7b',
        choices: [{ index: 0, message: { role: 'assistant', content: '## 로컬 모델\n> 이 PC에서 답했습니다.' }, finish_reason: 'stop' }],
      }));
    });
  });
  await new Promise((ok) => local.listen(0, '127.0.0.1', ok));
  dashboard = await startDashboard({
    sample: 10,
    env: {
      PAPYRN_CHAT_BACKEND: 'api',
      PAPYRN_API_BASE_URL: `http://127.0.0.1:${local.address().port}/v1/chat/completions`,
      PAPYRN_API_KEY: 'local',
      PAPYRN_API_MODEL: 'qwen2.5:7b',
    },
  });
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await dashboard?.stop();
  await new Promise((ok) => (local ? local.close(ok) : ok()));
});

test('a local OpenAI-compatible server answers through the api backend, and gets the question masked', async () => {
  const page = await browser.newPage();
  await page.goto(dashboard.url);
  assert.equal(await page.locator('#chatBackendSelect').inputValue(), 'api');
  assert.equal(await page.locator('.chat-backend-warning').count(), 0, 'a key of any text is a key');
  await page.locator('#chatInput').fill('담당자 010-1234-5678에게 보낼 공문이 있나요?');
  await page.keyboard.press('Enter');
  const answer = page.locator('#chatLog .chat-assistant').last();
  await answer.waitFor();
  assert.equal(await answer.innerHTML(), '<h2>로컬 모델</h2><br><blockquote>이 PC에서 답했습니다.</blockquote>');

  assert.equal(received.length, 1);
  const [request] = received;
  assert.equal(request.method, 'POST');
  assert.equal(request.url, '/v1/chat/completions');
  assert.equal(request.authorization, 'Bearer local');
  assert.equal(request.body.model, 'qwen2.5:7b');
  const question = request.body.messages.at(-1);
  assert.equal(question.role, 'user');
  assert.ok(!question.content.includes('010-1234-5678') && question.content.includes('[PHONE_MASKED]'), question.content);
  await page.close();
});
