// The served page in a real browser: it loads without script errors and shows
// the counts of the database in its tiles.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startDashboard, launchBrowser } from './harness.mjs';

let dashboard, browser;
before(async () => {
  dashboard = await startDashboard({ sample: 30 });
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await dashboard?.stop();
});

test('the page loads without script errors and shows the totals', async () => {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(dashboard.url);
  assert.equal(await page.title(), '공문 처리 대시보드');
  const tiles = await page.locator('.stats .stat').allInnerTexts();
  assert.equal(tiles.length, 4);
  assert.match(tiles[0], /30\s*전체/);
  assert.deepEqual(errors, []);
  await page.close();
});

// A memo that opens an HTML comment with a script tag after it stands in the
// embedded schedule data; it must not keep that element's end tag from closing
// it, or the rest of the page would become script text on every load.
test('a memo holding "<!--<script>" leaves the page whole', async () => {
  const page = await browser.newPage();
  await page.goto(dashboard.url);
  const cards = await page.locator('#cardList .card').count();
  const memo = '<!--<script> 주의 </script><!-- 끝';
  const key = await page.evaluate(async (text) => {
    const item = JSON.parse(document.getElementById('scheduleData').textContent)[0];
    const token = JSON.parse(document.getElementById('chatToken').textContent);
    const r = await fetch('/feedback', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Papyrn-Chat-Token': token },
      body: JSON.stringify({ text, doc_key: item.group_key }),
    });
    if (!(await r.json()).ok) throw new Error('memo refused');
    return item.group_key;
  }, memo);
  await page.reload();
  assert.equal(await page.locator('#cardList .card').count(), cards);
  assert.equal(await page.locator('#chatLog').count(), 1);
  const notes = await page.evaluate((k) => JSON.parse(document.getElementById('scheduleData').textContent)
    .filter((i) => i.group_key === k).map((i) => i.latest_note), key);
  assert.ok(notes.length > 0 && notes.every((n) => n === memo), JSON.stringify(notes));
  await page.close();
});
