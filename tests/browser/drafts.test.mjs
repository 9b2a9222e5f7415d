// Drafts in a real browser: a memo being written and the chat message come back
// after the banner's reload and after 새로고침, a pending chat image too (or,
// where it cannot be kept, a note that it is gone), and a draft that is sent
// or cleared does not come back.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startDashboard, launchBrowser } from './harness.mjs';
import { addSampleDocuments } from './state_files.mjs';
import { expectReload, pollWithoutReload, pasteImage, previewSources, cardOf } from './page_helpers.mjs';

const MEMO = '회신은 "9월 5일"까지 <교무부>\n둘째 줄';
const QUESTION = '이번 주 마감인 공문은?';

let dashboard, browser;
before(async () => {
  // The api backend takes pasted images; without a key its sends fail, which
  // these tests never wait for.
  dashboard = await startDashboard({ sample: 20, env: { PAPYRN_CHAT_BACKEND: 'api', PAPYRN_API_KEY: '' } });
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await dashboard?.stop();
});

async function withPage(body, { initScript } = {}) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  try {
    if (initScript) await page.addInitScript(initScript);
    await page.clock.install();
    await page.goto(dashboard.url);
    await body(page);
    assert.deepEqual(errors, [], 'the page raised no script errors');
  } finally {
    await page.close();
  }
}

const reloadButton = (page) => page.locator('.toolbar .refresh', { hasText: '새로고침' });

test('a memo and the chat message survive the banner\'s reload and 새로고침; sent or cleared, they are gone', async () => {
  await withPage(async (page) => {
    const key = await page.locator('#cardList .card').nth(2).getAttribute('data-group');
    const card = await cardOf(page, key);
    await card.locator('.top').click();
    await card.locator('.card-note-input').fill(MEMO);
    await page.locator('#chatInput').click();
    await page.keyboard.type(QUESTION);

    addSampleDocuments(dashboard, 1, 41);
    assert.equal(await pollWithoutReload(page), true);
    const kept = async () => ({
      memo: await (await cardOf(page, key)).locator('.card-note-input').inputValue(),
      open: await (await cardOf(page, key)).evaluate((c) => c.classList.contains('open')),
      chat: await page.locator('#chatInput').inputValue(),
    });
    await expectReload(page, () => page.locator('.auto-refresh-banner').click());
    assert.deepEqual(await kept(), { memo: MEMO, open: true, chat: QUESTION }, 'after the banner\'s reload');
    await expectReload(page, () => reloadButton(page).click());
    assert.deepEqual(await kept(), { memo: MEMO, open: true, chat: QUESTION }, 'after 새로고침');

    await page.locator('#chatInput').fill('');
    await expectReload(page, () => (async () => {
      const again = await cardOf(page, key);
      await again.locator('.card-note-add').click();
    })());
    const after = await cardOf(page, key);
    assert.equal(await after.locator('.card-notes-list .fb-text').first().textContent(), MEMO, 'the memo was sent');
    assert.equal(await after.locator('.card-note-input').inputValue(), '');
    assert.equal(await page.locator('#chatInput').inputValue(), '');
    await expectReload(page, () => reloadButton(page).click());
    assert.equal(await (await cardOf(page, key)).locator('.card-note-input').inputValue(), '');
    assert.equal(await page.evaluate(() => sessionStorage.length), 0, 'no draft is left in the tab');
  });
});

test('a pending image survives a reload until it is sent', async () => {
  await withPage(async (page) => {
    await pasteImage(page, '#2e7db2');
    await page.waitForFunction(() => chatImages.length === 1);
    const [image] = await previewSources(page);
    await page.reload();
    await page.waitForFunction(() => chatImages.length === 1);
    assert.deepEqual(await previewSources(page), [image]);

    await page.route('**/ai-chat/send', (route) => route.fulfill({
      contentType: 'application/json', body: JSON.stringify({ ok: true, reply: '받았습니다.', backend: 'api' }),
    }));
    await page.locator('.chat-send').click();
    await page.locator('#chatLog .chat-assistant').last().waitFor();
    await page.reload();
    await page.waitForTimeout(300);
    assert.deepEqual(await previewSources(page), [], 'a sent image does not come back');
  });
});

// IndexedDB refuses to store (as when the disk has no room): after the reload
// the images are gone, and the chat says so once.
test('a pending image that cannot be kept leaves a note after the reload', async () => {
  await withPage(async (page) => {
    await pasteImage(page, '#b2552e');
    await page.waitForFunction(() => chatImages.length === 1);
    await page.waitForTimeout(200);
    await page.reload();
    const status = page.locator('#chatStatus');
    assert.equal(await status.textContent(),
      '붙여 넣었던 이미지 1장은 보관할 자리가 없어 새로고침 때 사라졌습니다. 다시 붙여 넣어 주세요.');
    assert.deepEqual(await previewSources(page), []);
    await page.reload();
    assert.equal(await status.textContent(), '');
  }, {
    initScript: () => {
      IDBObjectStore.prototype.put = () => { throw new DOMException('no room', 'QuotaExceededError'); };
    },
  });
});
