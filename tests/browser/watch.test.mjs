// The page keeping up with the server, in a real browser: a re-analysis that
// changes no row count still reaches an open page, the line of what the
// watcher has waiting for the AI, a server from before /api/watch, and a
// server that stops answering (its banner, what an action then says, and what
// follows when it answers again).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startDashboard, launchBrowser } from './harness.mjs';
import { addSampleDocuments, insertDocument, sql } from './state_files.mjs';
import {
  CONNECTION_FAILURE_TEXT, expectReload, pollWithReload, pollWithoutReload, cardOf,
} from './page_helpers.mjs';

const SERVER_GONE = '대시보드 서버에 연결할 수 없습니다 — 감시 프로그램을 켜 주세요';
const FAILED_FILE = '재분석 대상 공문.hwp';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

// A fresh dashboard and a page on it whose timers run on page.clock.
async function withPage(body, { setup } = {}) {
  const dashboard = await startDashboard({ sample: 12 });
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  try {
    if (setup) await setup(dashboard, page);
    await page.clock.install();
    await page.goto(dashboard.url);
    await body(dashboard, page);
    assert.deepEqual(errors, [], 'the page raised no script errors');
  } finally {
    await page.close();
    await dashboard.stop();
  }
}

// Whether the server has the route that carries the revision and the watcher's
// state; the tests that need it say so when it is missing.
async function hasWatchRoute(dashboard) {
  return (await fetch(dashboard.url + 'api/watch')).status !== 404;
}

function localIso(ms = Date.now()) {
  return new Date(ms - new Date(ms).getTimezoneOffset() * 60000).toISOString().slice(0, 19);
}

// The watcher's state file beside the database, as a watcher that runs as
// this test process would write it.
function writeWatcherState(dashboard, state) {
  const now = localIso();
  writeFileSync(join(dashboard.dir, 'papyrn-watcher.json'), JSON.stringify({
    pid: process.pid, started_at: now, heartbeat: now, folders: [dashboard.dir], ai_on: true, ai_why: 'claude',
    waiting_new: 0, waiting_backlog: 0, analysing: '', last_arrival: '', ...state,
  }));
}

test('a re-analysis reaches an open page: the banner while the user types, then the reload', async (t) => {
  await withPage(async (dashboard, page) => {
    if (!(await hasWatchRoute(dashboard))) return t.skip('the server has no GET /api/watch');
    const key = await page.locator('#cardList .card', { hasText: FAILED_FILE }).getAttribute('data-group');
    const badge = async () => (await cardOf(page, key)).locator('.badge').textContent();
    assert.equal(await badge(), 'AI 요약 실패');

    await page.locator('#search').click();
    await page.keyboard.type('공문');
    sql(dashboard, `UPDATE documents SET status = 'ok', summary = '다시 요약했습니다.', fields_json = NULL
      WHERE filename = '${FAILED_FILE}'`);
    assert.equal(await pollWithoutReload(page), true, 'no reload while the user types');
    assert.equal(await page.locator('.auto-refresh-banner').textContent(), '공문 정리가 바뀌었습니다 · 새로고침');

    await page.locator('#search').fill('');
    await page.locator('h1').click();
    await pollWithReload(page);
    assert.equal(await badge(), '요약 완료');
    assert.equal(await page.locator('.auto-refresh-banner').count(), 0);
    assert.equal(await pollWithoutReload(page), true, 'the new revision is the page\'s own');
  }, {
    setup: (dashboard) => insertDocument(dashboard, {
      filename: FAILED_FILE, processedAt: '2099-01-01T09:00:00', status: 'ai_failed',
      fields: { analysis_error: 'claude 응답 없음(120초)' },
    }),
  });
});

test('what the watcher has waiting for the AI stands under the tiles, from the load on, and goes when nothing waits', async (t) => {
  await withPage(async (dashboard, page) => {
    if (!(await hasWatchRoute(dashboard))) return t.skip('the server has no GET /api/watch');
    const line = page.locator('#watcherQueue');
    await line.waitFor();
    assert.equal(await line.textContent(), 'AI 요약 대기 12건 · 요약 중: 공문 <b>1</b>.hwp');
    assert.ok((await line.innerHTML()).includes('&lt;b&gt;'), 'the file name is text, not markup');
    assert.ok(await line.evaluate((el) => el.previousElementSibling.matches('.stats, .analysis-backlog')));

    writeWatcherState(dashboard, { waiting_new: 0, waiting_backlog: 0, analysing: '' });
    assert.equal(await pollWithoutReload(page), true);
    assert.equal(await line.count(), 0);
  }, {
    setup: (dashboard) => writeWatcherState(dashboard, { waiting_new: 2, waiting_backlog: 10, analysing: '공문 <b>1</b>.hwp' }),
  });
});

test('the line under the title says what watches, whether the AI summarises and why not, and when a watcher is gone', async (t) => {
  await withPage(async (dashboard, page) => {
    if (!(await hasWatchRoute(dashboard))) return t.skip('the server has no GET /api/watch');
    const line = page.locator('#watcherLine');
    await line.waitFor();
    assert.equal(await line.textContent(), `감시 중: ${dashboard.dir}, <다운로드> · AI 요약 꺼짐 — PAPYRN_AI_ANALYSIS가 0입니다 · 마지막 공문 오늘 09:30`);
    assert.ok((await line.innerHTML()).includes('&lt;다운로드&gt;'), 'a folder name is text, not markup');
    assert.equal(await line.evaluate((el) => el.classList.contains('watcher-off')), false);

    writeWatcherState(dashboard, { folders: ['/home/교사/다운로드'], downloads_default: true, last_arrival: '' });
    assert.equal(await pollWithoutReload(page), true);
    assert.equal(await line.textContent(), '감시 중: /home/교사/다운로드 (다운로드 폴더: HWP·HWPX·PDF만) · AI 요약 켜짐 (claude)');

    // A heartbeat older than the limit: that watcher has stopped.
    writeWatcherState(dashboard, { heartbeat: localIso(Date.now() - 60000) });
    assert.equal(await pollWithoutReload(page), true);
    assert.equal(await line.textContent(), '감시 프로그램이 꺼져 있습니다');
    assert.equal(await line.evaluate((el) => el.classList.contains('watcher-off')), true);
  }, {
    setup: (dashboard) => writeWatcherState(dashboard, {
      folders: [dashboard.dir, '<다운로드>'], ai_on: false, ai_why: 'PAPYRN_AI_ANALYSIS가 0입니다',
      last_arrival: localIso().slice(0, 11) + '09:30:00',
    }),
  });
});

test('with no watcher ever run here the line says so from the load on', async (t) => {
  await withPage(async (dashboard, page) => {
    if (!(await hasWatchRoute(dashboard))) return t.skip('the server has no GET /api/watch');
    const line = page.locator('#watcherLine');
    await line.waitFor();
    assert.equal(await line.textContent(), '감시 프로그램이 꺼져 있습니다');
  });
});

test('a server from before /api/watch is polled at /api/status', async () => {
  await withPage(async (dashboard, page) => {
    const asked = [];
    page.on('request', (r) => asked.push(new URL(r.url()).pathname));
    const total = () => page.locator('.stats .stat .n').first().textContent();
    const before = Number(await total());
    assert.equal(await pollWithoutReload(page), true);
    addSampleDocuments(dashboard, 1, 31);
    await pollWithReload(page);
    assert.equal(Number(await total()), before + 1);
    assert.equal(asked.filter((p) => p === '/api/watch').length, 1, 'the new page asks once, at its load');
    assert.ok(asked.includes('/api/status'));
  }, {
    setup: (dashboard, page) => page.route('**/api/watch', (route) => route.fulfill({ status: 404, body: 'Not Found' })),
  });
});

test('two failed polls show the server-gone banner, an action says it cannot reach the server; the answer again lifts it', async () => {
  await withPage(async (dashboard, page) => {
    const banner = page.locator('.server-gone-banner');
    const card = page.locator('#cardList .card').first();
    await card.locator('.top').click();
    await dashboard.halt();

    await Promise.all([page.waitForEvent('requestfailed'), page.clock.runFor(30000)]);
    await page.waitForTimeout(200);
    assert.equal(await banner.count(), 0, 'one failed poll is not yet a lost server');
    await Promise.all([page.waitForEvent('requestfailed'), page.clock.runFor(30000)]);
    await banner.waitFor();
    assert.equal(await banner.textContent(), SERVER_GONE);

    await card.locator('.wf-btn-done').click();
    await card.locator('.wf-status').waitFor();
    assert.equal(await card.locator('.wf-status').textContent(), CONNECTION_FAILURE_TEXT);

    // The server comes back with a new page token: a card is open, so the page
    // offers the reload that lets its writes through again.
    await dashboard.resume();
    assert.equal(await pollWithoutReload(page), true);
    assert.equal(await banner.count(), 0);
    const refresh = page.locator('.auto-refresh-banner');
    assert.equal(await refresh.textContent(), '대시보드 서버에 다시 연결됐습니다 · 새로고침');
    await expectReload(page, () => refresh.click());
    const reopened = page.locator('#cardList .card.open');
    await expectReload(page, () => reopened.locator('.wf-btn-done').click());
    assert.equal(await page.locator('#cardList .card.open').getAttribute('data-status'), 'done');
  });
});
