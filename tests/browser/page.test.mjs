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
