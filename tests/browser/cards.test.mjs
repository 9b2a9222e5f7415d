// The card list in a real browser against the real server: opening cards,
// memos, marks, deletion and linking (what the page shows afterwards and what
// the state files and the database then hold), the three filters, sorting, the
// freshness poll, the static page file, writes the server refuses, and file
// opening asked for by pages of other origins.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { startDashboard, launchBrowser } from './harness.mjs';
import {
  readCsvFile, writeCsvFile, stateFile, sql, documentFilenames, addSampleDocuments,
} from './state_files.mjs';
import {
  CONNECTION_FAILURE_TEXT, expectReload, expectNoReload, useStaleToken, answerDialogs, countPosts, cardsOnPage, cardOf,
  pollWithReload, pollWithoutReload,
} from './page_helpers.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

// A fresh dashboard and page for one test, so that no test sees another's writes.
async function withDashboard({ sample = 40, setup, clock = false, url } = {}, body) {
  const dashboard = await startDashboard({ sample });
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  try {
    if (setup) await setup(dashboard);
    if (clock) await page.clock.install();
    await page.goto(url ? url(dashboard) : dashboard.url);
    await body(dashboard, page);
    assert.deepEqual(errors, [], 'the page raised no script errors');
  } finally {
    await page.close();
    await dashboard.stop();
  }
}

const isBundle = (c) => !c.key.startsWith('__single__');

async function openCard(page, key) {
  const card = await cardOf(page, key);
  if (!(await card.evaluate((c) => c.classList.contains('open')))) await card.locator('.top').click();
  return card;
}

test('a click on the head of a card opens its body, a second click closes it', async () => {
  await withDashboard({}, async (dashboard, page) => {
    const card = page.locator('#cardList .card').first();
    const body = card.locator('.card-body');
    assert.equal(await body.isVisible(), false);
    await card.locator('.top').click();
    assert.equal(await body.isVisible(), true);
    assert.match(await card.getAttribute('class'), /\bopen\b/);
    await card.locator('.top').click();
    assert.equal(await body.isVisible(), false);
  });
});

test('a memo is saved under the card and listed after the reload; a blank one sends nothing', async () => {
  await withDashboard({}, async (dashboard, page) => {
    const { key } = (await cardsOnPage(page)).find(isBundle);
    let card = await openCard(page, key);
    const posts = countPosts(page);
    await card.locator('.card-note-input').fill('  \n   ');
    await card.locator('.card-note-add').click();
    await page.waitForTimeout(300);
    assert.deepEqual(posts, []);
    assert.equal(await card.locator('.card-note-status').textContent(), '');

    const memo = '회신 "9월 5일"까지, 담당: 교무부\n둘째 줄';
    await card.locator('.card-note-input').fill(`  ${memo}  `);
    await expectReload(page, () => card.locator('.card-note-add').click());

    card = await openCard(page, key);
    assert.equal(await card.locator('.card-notes-list .fb-text').first().textContent(), memo);
    const rows = readCsvFile(stateFile(dashboard, 'feedback.csv'));
    assert.equal(rows.length, 1);
    assert.equal(rows[0].doc_key, key);
    assert.equal(rows[0].text, memo);
    assert.match(rows[0].timestamp, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d$/);
  });
});

test('status and assignment are set by a click, replaced by the other button and cleared by a second click', async () => {
  await withDashboard({}, async (dashboard, page) => {
    const { key } = (await cardsOnPage(page)).find(isBundle);
    const statusFile = stateFile(dashboard, 'card_status.csv');
    const assignmentFile = stateFile(dashboard, 'card_assignment.csv');
    const marks = async () => {
      const card = await cardOf(page, key);
      return {
        status: await card.getAttribute('data-status'),
        assignment: await card.getAttribute('data-assignment'),
        badges: await card.locator('.fname .wf-badge').allTextContents(),
        active: await card.locator('.wf-btn.active').allTextContents(),
      };
    };
    const click = async (button) => {
      const card = await openCard(page, key);
      await expectReload(page, () => card.locator(button).click());
    };

    await click('.wf-btn-done');
    assert.deepEqual(await marks(), { status: 'done', assignment: '', badges: ['완료'], active: ['완료'] });
    assert.deepEqual(readCsvFile(statusFile), [{ doc_key: key, status: 'done' }]);

    await click('.wf-btn-hold');
    assert.deepEqual(await marks(), { status: 'hold', assignment: '', badges: ['보류'], active: ['보류'] });
    assert.deepEqual(readCsvFile(statusFile), [{ doc_key: key, status: 'hold' }]);

    await click('.wf-btn-mine');
    assert.deepEqual(await marks(), { status: 'hold', assignment: 'mine', badges: ['내 업무', '보류'], active: ['내 업무', '보류'] });
    assert.deepEqual(readCsvFile(assignmentFile), [{ doc_key: key, assignment: 'mine' }]);
    assert.equal(await page.locator('.assignment-tab').nth(1).textContent(), '내 업무 (1)');

    await click('.wf-btn-fyi');
    assert.deepEqual(readCsvFile(assignmentFile), [{ doc_key: key, assignment: 'fyi' }]);
    await click('.wf-btn-fyi');
    await click('.wf-btn-hold');
    assert.deepEqual(await marks(), { status: '', assignment: '', badges: [], active: [] });
    assert.deepEqual(readCsvFile(statusFile), []);
    assert.deepEqual(readCsvFile(assignmentFile), []);
  });
});

test('a card is deleted only after confirming, with its documents gone from the database', async () => {
  await withDashboard({}, async (dashboard, page) => {
    const { key, members } = (await cardsOnPage(page)).find((c) => isBundle(c) && c.members.length >= 2);
    const before = documentFilenames(dashboard);
    const card = await openCard(page, key);
    const fname = await card.locator('.fname').textContent();
    const question = `이 카드를 목록에서 삭제할까요?\n(${fname})\n\n실제 파일은 지워지지 않고, 대시보드 기록만 삭제됩니다.`;

    const posts = countPosts(page);
    const cancelled = answerDialogs(page, [false]);
    await card.locator('.wf-btn-delete').click();
    await page.waitForTimeout(300);
    cancelled.stop();
    assert.deepEqual(cancelled.asked, [{ type: 'confirm', message: question, defaultValue: '' }]);
    assert.deepEqual(posts, []);
    assert.deepEqual(documentFilenames(dashboard), before);

    const confirmed = answerDialogs(page, [true]);
    await expectReload(page, () => card.locator('.wf-btn-delete').click());
    confirmed.stop();
    assert.equal(confirmed.asked[0].message, question);
    assert.equal(await (await cardOf(page, key)).count(), 0);
    const after = documentFilenames(dashboard);
    assert.deepEqual(after, before.filter((f) => !members.includes(f)));
    assert.ok(after.length <= before.length - members.length);
  });
});

test('a stray file is linked to a set through the two prompts', async () => {
  await withDashboard({}, async (dashboard, page) => {
    const cards = await cardsOnPage(page);
    const stray = cards.find((c) => c.linkable);
    const target = cards.find(isBundle);
    const [filename] = stray.members;
    const posts = countPosts(page);

    const cancelled = answerDialogs(page, [null]);
    await (await openCard(page, stray.key)).locator('.wf-btn-link').click();
    await page.waitForTimeout(300);
    cancelled.stop();
    const cancelledSecond = answerDialogs(page, [target.key, null]);
    await (await cardOf(page, stray.key)).locator('.wf-btn-link').click();
    await page.waitForTimeout(300);
    cancelledSecond.stop();
    assert.deepEqual(posts, []);

    const dialogs = answerDialogs(page, [`  ${target.key} `, ' 첨부 ']);
    await expectReload(page, async () => (await cardOf(page, stray.key)).locator('.wf-btn-link').click());
    dialogs.stop();
    assert.deepEqual(dialogs.asked, [
      {
        type: 'prompt',
        message: '연결할 공문의 그룹 키를 입력하세요 (예: 한빛초등학교-1782).\n' +
          '아래 목록에서 이 페이지의 공문을 고르거나, 새 키를 직접 입력할 수 있습니다.',
        defaultValue: '',
      },
      { type: 'prompt', message: '이 문서는 그 공문의 "본문"인가요, "첨부"인가요?', defaultValue: '첨부' },
    ]);
    assert.deepEqual(readCsvFile(stateFile(dashboard, 'group_links.csv')),
      [{ filename, group_key: target.key, part: '첨부' }]);
    assert.equal(await (await cardOf(page, stray.key)).count(), 0);
    const linked = await openCard(page, target.key);
    assert.ok(JSON.parse(await linked.getAttribute('data-members')).includes(filename));
    assert.ok((await linked.locator('.att-name').allTextContents()).includes(filename));
  });
});

test('search, type and assignment filters apply together, and each tab row keeps one active tab', async () => {
  let official, other;
  await withDashboard({
    async setup(dashboard) {
      // Mark cards the way the page would, and give two of them a word in capitals.
      const page = await browser.newPage();
      await page.goto(dashboard.url);
      const cards = await cardsOnPage(page);
      await page.close();
      official = cards.filter((c) => c.doctype === 'official');
      other = cards.filter((c) => c.doctype === 'other');
      writeCsvFile(stateFile(dashboard, 'card_assignment.csv'), ['doc_key', 'assignment'], [
        { doc_key: official[0].key, assignment: 'mine' },
        { doc_key: official[1].key, assignment: 'mine' },
        { doc_key: other[0].key, assignment: 'mine' },
        { doc_key: official[2].key, assignment: 'fyi' },
      ]);
      for (const card of [official[0], other[0]]) {
        sql(dashboard, `UPDATE documents SET summary = coalesce(summary, '') || ' NEIS 입력 필요' WHERE filename = '${
          card.members[0].replace(/'/g, "''")}'`);
      }
    },
  }, async (dashboard, page) => {
    const shownKeys = async () => (await cardsOnPage(page)).filter((c) => c.shown).map((c) => c.key).sort();
    const activeTabs = () => page.locator('.type-tab.active').allTextContents();
    const keys = (...cards) => cards.map((c) => c.key).sort();

    await page.getByRole('button', { name: /^공문 \(/ }).click();
    assert.deepEqual(await shownKeys(), keys(...official));
    await page.getByRole('button', { name: /^내 업무 \(/ }).click();
    assert.deepEqual(await shownKeys(), keys(official[0], official[1]));
    assert.deepEqual((await activeTabs()).map((t) => t.replace(/ \(.*/, '')), ['공문', '내 업무']);

    await page.locator('#search').fill('  NeIs  ');
    assert.deepEqual(await shownKeys(), keys(official[0]));
    await page.getByRole('button', { name: /^기타 자료 \(/ }).click();
    assert.deepEqual(await shownKeys(), keys(other[0]));
    await page.locator('.type-tab').first().click();
    assert.deepEqual(await shownKeys(), keys(official[0], other[0]));
    assert.deepEqual((await activeTabs()).map((t) => t.replace(/ \(.*/, '')), ['전체', '내 업무']);

    await page.locator('#search').fill('');
    await page.getByRole('button', { name: /^공람 \(/ }).click();
    assert.deepEqual(await shownKeys(), keys(official[2]));
    await page.getByRole('button', { name: '전체', exact: true }).click();
    assert.equal((await shownKeys()).length, (await cardsOnPage(page)).length);
    assert.deepEqual((await activeTabs()).map((t) => t.replace(/ \(.*/, '')), ['전체', '전체']);
  });
});

// The order a stable sort gives, cards without a value last either way.
function expectedOrder(cards, field, descending) {
  return [...cards].sort((a, b) => {
    const va = a[field];
    const vb = b[field];
    if (!va || !vb) return (!va) - (!vb);
    if (va === vb) return 0;
    return (va < vb ? -1 : 1) * (descending ? -1 : 1);
  }).map((c) => c.key);
}

test('both sort fields sort both ways, stably, with cards without a value last', async () => {
  await withDashboard({
    setup(dashboard) {
      // Processing times with ties, as when papyrn handles a batch in one second.
      sql(dashboard, "UPDATE documents SET processed_at = printf('2026-09-%02dT10:00:00', 1 + id % 7)");
    },
  }, async (dashboard, page) => {
    const start = await cardsOnPage(page);
    assert.ok(start.some((c) => !c.receipt), 'some cards have no receipt date');
    assert.ok(new Set(start.map((c) => c.receipt)).size < start.length, 'some receipt dates are equal');

    // A card opened with a memo half typed stays as it was through every sort.
    const first = start[0].key;
    await (await openCard(page, first)).locator('.card-note-input').fill('작성 중인 메모');

    const steps = [
      [() => page.locator('#sortDir').click(), 'processed', false, '오름차순 ▲'],
      [() => page.locator('#sortField').selectOption('receipt'), 'receipt', false, '오름차순 ▲'],
      [() => page.locator('#sortDir').click(), 'receipt', true, '내림차순 ▼'],
      [() => page.locator('#sortDir').click(), 'receipt', false, '오름차순 ▲'],
      [() => page.locator('#sortField').selectOption('processed'), 'processed', false, '오름차순 ▲'],
      [() => page.locator('#sortDir').click(), 'processed', true, '내림차순 ▼'],
    ];
    for (const [act, field, descending, label] of steps) {
      const previous = await cardsOnPage(page);
      await act();
      const now = await cardsOnPage(page);
      assert.deepEqual(now.map((c) => c.key), expectedOrder(previous, field, descending), `${field} ${label}`);
      assert.equal(await page.locator('#sortDir').textContent(), label);
      if (field === 'receipt') {
        const firstEmpty = now.findIndex((c) => !c.receipt);
        assert.ok(now.slice(firstEmpty).every((c) => !c.receipt), 'cards without a receipt date stand last');
      }
    }
    const card = await cardOf(page, first);
    assert.match(await card.getAttribute('class'), /\bopen\b/);
    assert.equal(await card.locator('.card-note-input').inputValue(), '작성 중인 메모');
  });
});

test('the poll reloads on a changed fingerprint, and shows one banner while the user types', async () => {
  await withDashboard({ clock: true }, async (dashboard, page) => {
    const total = async () => Number(await page.locator('.stats .stat .n').first().textContent());
    assert.equal(await pollWithoutReload(page), true, 'an unchanged fingerprint does nothing');

    const before = await total();
    addSampleDocuments(dashboard, 1, 7);
    await pollWithReload(page);
    assert.equal(await total(), before + 1);

    await page.locator('#search').click();
    await page.keyboard.type('현장');
    addSampleDocuments(dashboard, 1, 8);
    assert.equal(await pollWithoutReload(page), true);
    const banner = page.locator('.auto-refresh-banner');
    assert.equal(await banner.count(), 1);
    assert.equal(await banner.textContent(), '새 공문 1건 · 새로고침');
    addSampleDocuments(dashboard, 1, 10);
    assert.equal(await pollWithoutReload(page), true);
    assert.equal(await banner.count(), 1, 'a second poll adds no second banner');
    assert.equal(await banner.textContent(), '새 공문 2건 · 새로고침', 'it counts what arrived since');

    await page.locator('#search').fill('');
    await page.locator('h1').click();
    await pollWithReload(page);
    assert.equal(await total(), before + 3);
    assert.equal(await banner.count(), 0);

    await page.locator('#search').click();
    addSampleDocuments(dashboard, 1, 9);
    await pollWithoutReload(page);
    await expectReload(page, () => banner.click());
    assert.equal(await total(), before + 4);
  });
});

// Writes a source file named `name` and makes it the stored copy of the newest
// main document; `target.path` is its path from then on.
function sourceFileSetup(target, name) {
  return (dashboard) => {
    target.path = join(dashboard.dir, name);
    writeFileSync(target.path, 'hwp');
    sql(dashboard, `UPDATE documents SET backup_path = '${target.path.replace(/'/g, "''")}' WHERE id = (
      SELECT id FROM documents WHERE filename LIKE '%(본문)%' ORDER BY processed_at DESC, id DESC LIMIT 1)`);
  };
}

// What the fake desktop opener has been asked to open since this call, one
// line each. The console entry has already opened the page address itself.
function openerLog(dashboard) {
  const logFile = join(dashboard.dir, 'opened.log');
  const log = () => (existsSync(logFile) ? readFileSync(logFile, 'utf8') : '');
  const logged = log();
  return () => log().slice(logged.length);
}

const linkSelector = (path) => `.open-file-link[data-path="${path.replace(/["\\]/g, '\\$&')}"]`;

test('a source file link asks the server to open the stored path', async () => {
  const target = { path: '' };
  await withDashboard({ setup: sourceFileSetup(target, "원문 (1) & 'x' 100%.hwp") }, async (dashboard, page) => {
    const link = page.locator(linkSelector(target.path)).first();
    await page.locator('#cardList .card', { has: link }).locator('.top').click();
    const opened = openerLog(dashboard);
    const before = page.url();
    await Promise.all([page.waitForResponse((r) => new URL(r.url()).pathname === '/open'), link.click()]);
    assert.equal(page.url(), before, 'the link does not navigate');
    await page.waitForTimeout(300);
    assert.equal(opened(), target.path + '\n');
  });
});

// A web page elsewhere can point an image at the open address of a file the
// database names; the browser then says where the request comes from, and the
// server opens nothing. The page's own link still opens the file.
test('pages of other origins cannot make the server open a file, the page itself can', async () => {
  const target = { path: '' };
  await withDashboard({ setup: sourceFileSetup(target, '원문 전체.hwp') }, async (dashboard, page) => {
    const opened = openerLog(dashboard);
    const openUrl = `${dashboard.url}open?path=${encodeURIComponent(target.path)}`;
    const other = createServer((req, res) => {
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      res.end(`<img src="${openUrl}"><img referrerpolicy="no-referrer" src="${openUrl}&amp;again=1">`);
    });
    await new Promise((ok) => other.listen(0, '127.0.0.1', ok));
    try {
      // Another port of the same address is the same site; another host name
      // is another site.
      for (const host of ['127.0.0.1', 'localhost']) {
        const elsewhere = await browser.newPage();
        const answers = [];
        elsewhere.on('response', (r) => { if (new URL(r.url()).pathname === '/open') answers.push(r.status()); });
        await elsewhere.goto(`http://${host}:${other.address().port}/`, { waitUntil: 'load' });
        await elsewhere.close();
        assert.deepEqual(answers, [204, 204], `both images reached the server from ${host}`);
      }
    } finally {
      other.close();
    }
    await page.waitForTimeout(300);
    assert.equal(opened(), '', 'nothing was opened');

    const link = page.locator(`.detail-link ${linkSelector(target.path)}`);
    assert.match(await link.textContent(), /^원문 전체 보기/);
    await page.locator('#cardList .card', { has: link }).locator('.top').click();
    await Promise.all([page.waitForResponse((r) => new URL(r.url()).pathname === '/open'), link.click()]);
    await page.waitForTimeout(300);
    assert.equal(opened(), target.path + '\n');
  });
});

test('the static page file opened from disk shows the connection failure texts', async () => {
  await withDashboard({
    clock: true,
    url: (dashboard) => pathToFileURL(join(dashboard.dir, 'dashboard.html')).href,
  }, async (dashboard, page) => {
    const cards = await cardsOnPage(page);
    const dialogs = answerDialogs(page, [true, true, true, cards.find(isBundle).key, '첨부', true]);
    const card = await openCard(page, cards[0].key);

    await card.locator('.open-file-link').first().click();
    await page.waitForTimeout(300);
    await card.locator('.card-note-input').fill('연결 없이 쓴 메모');
    await card.locator('.card-note-add').click();
    await page.waitForFunction((el) => el.textContent !== '저장 중...' && el.textContent !== '',
      await card.locator('.card-note-status').elementHandle());
    assert.equal(await card.locator('.card-note-status').textContent(), CONNECTION_FAILURE_TEXT);
    assert.equal(await card.locator('.card-note-input').inputValue(), '연결 없이 쓴 메모');

    await card.locator('.wf-btn-done').click();
    await card.locator('.wf-btn-mine').click();
    await page.waitForTimeout(300);
    assert.equal(await card.locator('.wf-status').textContent(), CONNECTION_FAILURE_TEXT, 'a mark says so under the buttons');
    await card.locator('.wf-btn-delete').click();
    await page.waitForTimeout(300);
    const stray = await openCard(page, cards.find((c) => c.linkable).key);
    await stray.locator('.wf-btn-link').click();
    await page.waitForTimeout(300);
    await page.clock.runFor(60000);
    await page.waitForTimeout(300);
    dialogs.stop();

    assert.deepEqual(dialogs.asked.map((d) => d.type), ['alert', 'confirm', 'alert', 'prompt', 'prompt', 'alert']);
    assert.equal(dialogs.asked[0].message, CONNECTION_FAILURE_TEXT);
    assert.equal(dialogs.asked[2].message, '서버에 연결할 수 없습니다.');
    assert.equal(dialogs.asked[5].message, '서버에 연결할 수 없습니다.');
    assert.equal(await page.locator('.auto-refresh-banner, .server-gone-banner').count(), 0, 'the poll stays silent');
    assert.ok(page.url().startsWith('file:'));
  });
});

test('writes that the server refuses for a stale token change nothing and report as the page says', async () => {
  await withDashboard({}, async (dashboard, page) => {
    const cards = await cardsOnPage(page);
    const bundle = cards.find((c) => isBundle(c) && c.members.length >= 2);
    const stray = cards.find((c) => c.linkable);
    const before = documentFilenames(dashboard);
    await useStaleToken(page);
    const card = await openCard(page, bundle.key);

    await card.locator('.card-note-input').fill('거절될 메모');
    assert.equal(await expectNoReload(page, '/feedback', () => card.locator('.card-note-add').click()), true);
    assert.equal(await card.locator('.card-note-status').textContent(), '저장 실패');
    assert.equal(await card.locator('.card-note-input').inputValue(), '거절될 메모');

    const dialogs = answerDialogs(page, [true, bundle.key, '첨부']);
    for (const [button, path] of [['.wf-btn-done', '/card-status'], ['.wf-btn-fyi', '/card-assignment'],
      ['.wf-btn-delete', '/delete-card']]) {
      assert.equal(await expectNoReload(page, path, () => card.locator(button).click()), true, path);
    }
    const strayCard = await openCard(page, stray.key);
    assert.equal(await expectNoReload(page, '/link-card', () => strayCard.locator('.wf-btn-link').click()), true);
    await dialogs.until(4);
    dialogs.stop();
    assert.deepEqual(dialogs.asked.map((d) => d.type), ['confirm', 'prompt', 'prompt', 'alert']);
    assert.equal(dialogs.asked[3].message, '연결 실패');

    for (const name of ['feedback.csv', 'card_status.csv', 'card_assignment.csv', 'group_links.csv']) {
      assert.equal(readCsvFile(stateFile(dashboard, name)), null, `${name} was not written`);
    }
    assert.deepEqual(documentFilenames(dashboard), before);
    assert.equal(await (await cardOf(page, bundle.key)).count(), 1);
  });
});

test('writes the server answers with ok false: an oversized memo and a blank group key', async () => {
  await withDashboard({}, async (dashboard, page) => {
    const cards = await cardsOnPage(page);
    const card = await openCard(page, cards.find(isBundle).key);
    await card.locator('.card-note-input').fill('가'.repeat(30000));
    assert.equal(await expectNoReload(page, '/feedback', () => card.locator('.card-note-add').click()), true);
    assert.equal(await card.locator('.card-note-status').textContent(), '저장 실패');

    const dialogs = answerDialogs(page, ['   ', '첨부']);
    const stray = await openCard(page, cards.find((c) => c.linkable).key);
    assert.equal(await expectNoReload(page, '/link-card', () => stray.locator('.wf-btn-link').click()), true);
    await dialogs.until(3);
    dialogs.stop();
    assert.equal(dialogs.asked[2].message, '연결 실패');
    assert.equal(readCsvFile(stateFile(dashboard, 'feedback.csv')), null);
    assert.deepEqual(readCsvFile(stateFile(dashboard, 'group_links.csv')) ?? [], []);
  });
});

test('the poll shows the banner instead of reloading while a card is open, a filter or search is set, or the page is scrolled', async () => {
  await withDashboard({ clock: true }, async (dashboard, page) => {
    const states = [
      ['a card open', () => page.locator('#cardList .card .top').first().click()],
      ['a type tab', () => page.locator('.type-tab[data-type="official"]').click()],
      ['an assignment tab', () => page.locator('.assignment-tab[data-assignment="fyi"]').click()],
      ['the other sort order', () => page.locator('#sortDir').click()],
      ['a search, the field left', async () => {
        await page.locator('#search').fill('공문');
        await page.locator('h1').click();
      }],
      ['a memo typed, the field left', async () => {
        await page.locator('#cardList .card .top').first().click();
        await page.locator('#cardList .card .card-note-input').first().fill('쓰던 메모');
        await page.locator('#cardList .card .top').first().click();
      }],
      ['the page scrolled down', () => page.evaluate(() => window.scrollTo(0, 400))],
    ];
    let seed = 20;
    for (const [name, enter] of states) {
      // Each state alone: a memo draft of the state before would come back.
      await page.evaluate(() => sessionStorage.clear());
      await page.goto(dashboard.url);
      await enter();
      addSampleDocuments(dashboard, 1, seed++);
      assert.equal(await pollWithoutReload(page), true, name);
      assert.equal(await page.locator('.auto-refresh-banner').textContent(), '새 공문 1건 · 새로고침', name);
    }
  });
});

test('the filters, sort and search stand in the address, and a card write reopens the card it changed', async () => {
  await withDashboard({}, async (dashboard, page) => {
    const cards = await cardsOnPage(page);
    const target = cards.find((c) => isBundle(c) && c.doctype === 'official');
    await page.locator('.type-tab[data-type="official"]').click();
    await page.locator('#sortField').selectOption('receipt');
    await page.locator('#sortDir').click();
    await page.locator('#search').fill(target.key);
    const place = { type: 'official', sort: 'receipt', dir: 'asc', q: target.key };
    const query = async () => Object.fromEntries(new URLSearchParams(await page.evaluate(() => location.search)));
    assert.deepEqual(await query(), place, 'kept current as the user changes them');

    const shownPlace = () => page.evaluate(() => ({
      tab: document.querySelector('.type-tab.active:not(.assignment-tab)').dataset.type,
      assignment: document.querySelector('.assignment-tab.active').dataset.assignment,
      sort: document.getElementById('sortField').value,
      dir: document.getElementById('sortDir').textContent,
      search: document.getElementById('search').value,
    }));
    const expected = { tab: 'official', assignment: 'all', sort: 'receipt', dir: '오름차순 ▲', search: target.key };
    const shownKeys = async () => (await cardsOnPage(page)).filter((c) => c.shown).map((c) => c.key);
    const shownBefore = await shownKeys();

    const card = await openCard(page, target.key);
    await expectReload(page, () => card.locator('.wf-btn-done').click());
    assert.deepEqual(await query(), place, 'the card key is taken out of the address again');
    assert.deepEqual(await shownPlace(), expected);
    assert.deepEqual(await shownKeys(), shownBefore);
    const reopened = await cardOf(page, target.key);
    assert.equal(await reopened.getAttribute('data-status'), 'done');
    assert.match(await reopened.getAttribute('class'), /\bopen\b/);
    assert.equal(await reopened.locator('.top').getAttribute('aria-expanded'), 'true');
    assert.ok(await reopened.evaluate((c) => {
      const r = c.getBoundingClientRect();
      return r.top < innerHeight && r.bottom > 0;
    }), 'the card is in view');

    await expectReload(page, () => page.locator('.toolbar .refresh', { hasText: '새로고침' }).click());
    assert.deepEqual(await shownPlace(), expected, '새로고침 keeps the place too');
  });
});

// What a notification's click opens: the page at "?card=KEY", a card far down
// the list whose key is percent-escaped in the address, opened and scrolled
// into view on the first load, the key then taken out of the address again.
test('the page opened at ?card=KEY opens that card and scrolls to it', async () => {
  await withDashboard({}, async (dashboard, page) => {
    const cards = await cardsOnPage(page);
    const target = cards.filter(isBundle).at(-1);
    assert.ok(target && target.key !== cards[0].key, 'a bundle card below the first');
    await page.goto(`${dashboard.url}?month=2026-09&card=${encodeURIComponent(target.key)}`);
    const card = await cardOf(page, target.key);
    assert.match(await card.getAttribute('class'), /\bopen\b/);
    assert.equal(await card.locator('.top').getAttribute('aria-expanded'), 'true');
    assert.equal(await page.locator('#cardList .card.open').count(), 1, 'only that card');
    assert.ok(await card.evaluate((c) => {
      const r = c.getBoundingClientRect();
      return r.top < innerHeight && r.bottom > 0;
    }), 'the card is in view');
    assert.equal(await page.evaluate(() => location.search), '?month=2026-09');
  });
});

test('the dialogs work from the keyboard alone: Tab stays inside, Escape cancels, Enter confirms, focus comes back', async () => {
  await withDashboard({}, async (dashboard, page) => {
    const cards = await cardsOnPage(page);
    const bundle = cards.find((c) => isBundle(c) && c.members.length >= 2);
    const stray = cards.find((c) => c.linkable);
    const posts = countPosts(page);
    const dialog = page.locator('.page-dialog');
    const focused = () => page.evaluate(() => document.activeElement.className);

    const remove = (await openCard(page, bundle.key)).locator('.wf-btn-delete');
    await remove.focus();
    await page.keyboard.press('Enter');
    await dialog.waitFor();
    assert.equal(await dialog.getAttribute('aria-modal'), 'true');
    assert.equal(await focused(), 'page-dialog-ok');
    for (const [key, expected] of [['Tab', 'page-dialog-cancel'], ['Tab', 'page-dialog-ok'], ['Shift+Tab', 'page-dialog-cancel']]) {
      await page.keyboard.press(key);
      assert.equal(await focused(), expected, key);
    }
    await page.keyboard.press('Escape');
    assert.equal(await dialog.count(), 0);
    assert.equal(await remove.evaluate((b) => b === document.activeElement), true, 'the focus is back on 삭제');
    await page.waitForTimeout(200);
    assert.deepEqual(posts, []);

    const [filename] = stray.members;
    await (await openCard(page, stray.key)).locator('.wf-btn-link').focus();
    await page.keyboard.press('Enter');
    await dialog.waitFor();
    assert.equal(await focused(), 'page-dialog-input');
    const offered = await page.$$eval('.page-dialog-choice', (bs) => bs.map((b) => [
      b.querySelector('.page-dialog-choice-key').textContent, b.querySelector('.page-dialog-choice-title').textContent]));
    const onPage = await page.$$eval('#cardList .card', (cs) => cs.map((c) => [c.dataset.group,
      [...c.querySelector('.fname').childNodes].filter((n) => n.nodeType === 3).map((n) => n.nodeValue).join('')]));
    assert.deepEqual(offered, onPage.filter(([key]) => !key.startsWith('__single__')), 'the 공문 on the page, with their titles');
    await page.keyboard.type(bundle.key);
    assert.deepEqual(await page.$$eval('.page-dialog-choice', (bs) => bs.filter((b) => b.style.display !== 'none')
      .map((b) => b.dataset.value)), [bundle.key], 'typing narrows the list');
    await page.keyboard.press('Control+A');
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    assert.equal(await focused(), 'page-dialog-input', 'a pick goes into the field');
    assert.equal(await page.locator('.page-dialog-input').inputValue(), offered[0][0]);
    await page.keyboard.press('Enter');
    await page.locator('.page-dialog-message', { hasText: '본문' }).waitFor();
    assert.equal(await page.locator('.page-dialog-input').inputValue(), '첨부');
    await expectReload(page, () => page.keyboard.press('Enter'));
    assert.deepEqual(readCsvFile(stateFile(dashboard, 'group_links.csv')), [{ filename, group_key: offered[0][0], part: '첨부' }]);
  });
});

test('연결 해제 removes a manual link and the file gets its own card back; a refusal is said in a dialog', async () => {
  const linked = {};
  await withDashboard({
    setup(dashboard) {
      const names = documentFilenames(dashboard);
      linked.file = names.find((n) => !n.startsWith('('));
      linked.key = names.map((n) => /^\(([^ ]+) \(본문\)/.exec(n)).find(Boolean)[1];
      writeCsvFile(stateFile(dashboard, 'group_links.csv'), ['filename', 'group_key', 'part'], [
        { filename: linked.file, group_key: linked.key, part: '첨부' },
        { filename: 'other.hwp', group_key: linked.key, part: '첨부' },
      ]);
    },
  }, async (dashboard, page) => {
    const owns = async () => (await cardsOnPage(page)).filter((c) => c.members.includes(linked.file)).map((c) => c.key);
    assert.deepEqual(await owns(), [linked.key]);
    const card = await openCard(page, linked.key);
    const unlink = card.locator(`.att-unlink[data-file="${linked.file}"]`);
    assert.equal(await card.locator('.att-unlink').count(), 1, 'only the linked member has the button');
    const dialogs = answerDialogs(page, [true]);
    await expectReload(page, () => unlink.click());
    dialogs.stop();
    assert.equal(dialogs.asked[0].type, 'confirm');
    assert.ok(dialogs.asked[0].message.includes(linked.file));
    assert.deepEqual(readCsvFile(stateFile(dashboard, 'group_links.csv')),
      [{ filename: 'other.hwp', group_key: linked.key, part: '첨부' }]);
    const [own] = await owns();
    assert.ok(own.startsWith('__single__'), 'back on a card of its own');

    writeCsvFile(stateFile(dashboard, 'group_links.csv'), ['filename', 'group_key', 'part'],
      [{ filename: linked.file, group_key: linked.key, part: '본문' }]);
    await page.reload();
    await useStaleToken(page);
    const again = (await openCard(page, linked.key)).locator(`[data-file="${linked.file}"]`);
    await again.click();
    await page.locator('.page-dialog[data-kind="confirm"]').waitFor();
    await page.keyboard.press('Enter');
    const alert = page.locator('.page-dialog[data-kind="alert"]');
    await alert.waitFor();
    assert.equal(await alert.getAttribute('role'), 'alertdialog');
    assert.equal(await alert.locator('.page-dialog-message').textContent(), '연결 해제 실패');
    await page.keyboard.press('Enter');
    assert.equal(await alert.count(), 0);
    assert.equal(await again.evaluate((b) => b === document.activeElement), true);
    assert.equal(readCsvFile(stateFile(dashboard, 'group_links.csv')).length, 1);
  });
});
