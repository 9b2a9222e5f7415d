// The calendar panel in a real browser against the real server: month browsing
// with the address kept in step, the rebuilt grid and agenda matching the
// server's panel, the done mark, day selection, agenda items and jumps to cards,
// the deadline marks against the page's clock, and the day cells' geometry.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { startDashboard, launchBrowser } from './harness.mjs';
import { insertDocument, writeCsvFile, stateFile } from './state_files.mjs';
import { expectReload, cardOf } from './page_helpers.mjs';

// Deadlines in September 2026, whose grid runs from Sunday 30 August to
// Saturday 3 October, beside the sample documents around today.
const DOCS = [
  { number: 9001, deadlines: [{ label: '제출', date: '9월 5일까지' }, { label: '회신', date: '2026.8.30' }] },
  { number: 9002, deadlines: [{ label: '기한', date: '2026-09-05' }] },
  { number: 9003, deadlines: [{ label: '제출', date: '2026년 9월 15일 17:00' }, { label: '보고', date: '2026-10-02' }] },
  { number: 9004, deadlines: [{ label: '기한', date: '9월 15일' }] },
  { number: 9005, deadlines: [{ label: '기한', date: '2026-12-31' }, { label: '회신', date: '2027-01-02' }] },
  { number: 9006, deadlines: Array.from({ length: 35 }, (_, i) => ({ label: '회신', date: `추후 안내 ${i + 1}` })) },
];
// Beside those, for the deadline marks and the busiest day: an open card overdue
// and one due on the 12th, the page's today there, and twelve items on one day.
const MORE_DOCS = [
  { number: 9007, deadlines: [{ label: '기한', date: '2026-09-10' }] },
  { number: 9008, deadlines: [{ label: '기한', date: '2026-09-12' }] },
  { number: 9009, deadlines: Array.from({ length: 12 }, (_, i) => ({ label: `제출 ${i + 1}`, date: '2026-09-26' })) },
];
const keyOf = (number) => `테스트초등학교-${number}`;

function insertDocs(target, docs) {
  for (const doc of docs) {
    insertDocument(target, {
      filename: `(${keyOf(doc.number)} (본문) 서울특별시교육청) 일정 점검 ${doc.number}.hwp`,
      processedAt: '2026-08-20T09:00:00',
      fields: { document_number: keyOf(doc.number), organization: doc.number === 9002 ? '' : '서울특별시교육청',
        deadlines: doc.deadlines },
    });
  }
  writeCsvFile(stateFile(target, 'card_status.csv'), ['doc_key', 'status'], [
    { doc_key: keyOf(9001), status: 'done' },
    { doc_key: keyOf(9002), status: 'done' },
    { doc_key: keyOf(9003), status: 'hold' },
  ]);
}

let dashboard, browser;
before(async () => {
  dashboard = await startDashboard({ sample: 40 });
  insertDocs(dashboard, DOCS);
  writeCsvFile(stateFile(dashboard, 'feedback.csv'), ['timestamp', 'doc_key', 'text'], [
    { timestamp: '2026-08-21T10:00:00', doc_key: keyOf(9001), text: '먼저 쓴 메모' },
    { timestamp: '2026-08-22T10:00:00', doc_key: keyOf(9001), text: '나중 메모 <b>"확인"</b>' },
  ]);
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await dashboard?.stop();
});

async function openPage(address = dashboard.url) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(address);
  return { page, errors };
}

const title = (page) => page.locator('#calTitle').textContent();
const search = (page) => new URL(page.url()).search;

// The panel body as a tree of tags, attributes and texts, with white space
// between elements dropped, and the two marks only a rebuild sets taken out.
function panelTree(page) {
  return page.evaluate(() => {
    function tree(el) {
      const attrs = {};
      for (const a of el.attributes) attrs[a.name] = a.value;
      if (attrs.class) attrs.class = attrs.class.split(' ').filter((c) => c !== 'cal-daynum-done').join(' ');
      if (el.tagName === 'LI' && el.closest('.undated') && attrs['data-date'] === '') delete attrs['data-date'];
      const children = [];
      for (const n of el.childNodes) {
        if (n.nodeType === Node.TEXT_NODE) {
          const text = n.textContent.replace(/\s+/g, ' ').trim();
          if (text) children.push(text);
        } else if (n.nodeType === Node.ELEMENT_NODE) children.push(tree(n));
      }
      return [el.tagName.toLowerCase(), attrs, ...children];
    }
    return tree(document.getElementById('calBody'));
  });
}

// What the agenda must list for the grid on show: every schedule item dated on
// one of its days, ordered by date and otherwise as embedded.
function expectedAgenda(page) {
  return page.evaluate(() => {
    const cells = [...document.querySelectorAll('.cal-cell')].map((c) => c.dataset.date);
    const items = JSON.parse(document.getElementById('scheduleData').textContent);
    return items.filter((i) => i.date && i.date >= cells[0] && i.date <= cells[cells.length - 1])
      .sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0))
      .map((i) => [i.date.slice(5), i.filename]);
  });
}

async function shownAgenda(page) {
  return page.$$eval('#agendaList li', (lis) => lis.filter((li) => li.style.display !== 'none')
    .map((li) => [li.querySelector('.agenda-date').textContent, li.querySelector('.agenda-name').textContent]));
}

test('months browse across the year boundary, and the address keeps the month for a reload', async () => {
  const { page, errors } = await openPage(`${dashboard.url}?month=2026-12`);
  assert.equal(await title(page), '2026년 12월 일정');
  await page.getByRole('button', { name: '›' }).click();
  assert.equal(await title(page), '2027년 1월 일정');
  assert.equal(search(page), '?month=2027-01');
  assert.equal(new URL(page.url()).pathname, '/');
  await page.getByRole('button', { name: '‹' }).click();
  await page.getByRole('button', { name: '‹' }).click();
  assert.equal(await title(page), '2026년 11월 일정');
  assert.equal(search(page), '?month=2026-11');

  await page.goto(`${dashboard.url}?month=2027-01`);
  await page.getByRole('button', { name: '‹' }).click();
  assert.equal(await title(page), '2026년 12월 일정');
  assert.equal(search(page), '?month=2026-12');
  await page.getByRole('button', { name: '›' }).click();
  assert.equal(search(page), '?month=2027-01');

  // A card write reloads the page at its address, so the month stays on show
  // and the card written to is open again; the second click takes the mark away.
  const toggleHold = async () => {
    const card = await cardOf(page, keyOf(9004));
    if (!(await card.evaluate((c) => c.classList.contains('open')))) await card.locator('.top').click();
    await expectReload(page, () => card.locator('.wf-btn-hold').click());
  };
  await toggleHold();
  assert.equal(await title(page), '2027년 1월 일정');
  assert.equal(search(page), '?month=2027-01');
  assert.match(await (await cardOf(page, keyOf(9004))).getAttribute('class'), /\bopen\b/);
  assert.equal(await (await cardOf(page, keyOf(9004))).getAttribute('data-status'), 'hold');
  await toggleHold();
  assert.equal(await (await cardOf(page, keyOf(9004))).getAttribute('data-status'), '');
  assert.deepEqual(errors, []);
  await page.close();
});

test('the grid holds whole weeks from Sunday: four for February 2026, six for August 2026', async () => {
  const { page, errors } = await openPage(`${dashboard.url}?month=2026-02`);
  const cells = page.locator('.cal-cell');
  const check = async (count, dim) => {
    assert.equal(await cells.count(), count);
    assert.equal(await page.locator('.cal-cell.dim').count(), dim);
    assert.deepEqual(await page.locator('.cal-wd').allTextContents(), ['일', '월', '화', '수', '목', '금', '토']);
  };
  await check(28, 0);
  await page.getByRole('button', { name: '›' }).click();
  await page.getByRole('button', { name: '‹' }).click();
  await check(28, 0);
  assert.equal(await cells.first().getAttribute('data-date'), '2026-02-01');
  for (let i = 0; i < 6; i++) await page.getByRole('button', { name: '›' }).click();
  assert.equal(await title(page), '2026년 8월 일정');
  await check(42, 11);
  assert.equal(await cells.first().getAttribute('data-date'), '2026-07-26');
  assert.equal(await cells.last().getAttribute('data-date'), '2026-09-05');
  assert.deepEqual(errors, []);
  await page.close();
});

test('a rebuilt month matches the server panel element for element, and lists the grid days of both neighbours', async () => {
  for (const month of ['2026-09', '2026-12', '2027-01']) {
    const { page, errors } = await openPage(`${dashboard.url}?month=${month}`);
    const served = await panelTree(page);
    assert.deepEqual(await shownAgenda(page), await expectedAgenda(page), `${month} as served`);
    await page.getByRole('button', { name: '›' }).click();
    await page.getByRole('button', { name: '‹' }).click();
    assert.equal(search(page), `?month=${month}`);
    assert.deepEqual(await panelTree(page), served, `${month} rebuilt`);
    assert.deepEqual(errors, []);
    await page.close();
  }

  const { page } = await openPage(`${dashboard.url}?month=2026-09`);
  await page.getByRole('button', { name: '›' }).click();
  await page.getByRole('button', { name: '‹' }).click();
  const agendaTitle = await page.locator('.agenda-title').first().textContent();
  assert.equal(agendaTitle, '이번 달 일정 (6건) 전체보기');
  assert.deepEqual((await shownAgenda(page)).map(([d]) => d), ['08-30', '09-05', '09-05', '09-15', '09-15', '10-02']);
  for (const date of ['2026-08-30', '2026-10-02']) {
    const cell = page.locator(`.cal-cell[data-date="${date}"]`);
    assert.equal(await cell.getAttribute('class'), 'cal-cell dim has-items');
    assert.equal(await cell.locator('.cal-dot').textContent(), '1');
  }
  const undated = await page.$$eval('.agenda-list.undated li', (lis) => lis.map((li) => [
    li.querySelector('.agenda-name').textContent, li.querySelector('.agenda-raw').textContent,
    li.querySelectorAll('.agenda-date').length]));
  const embedded = await page.evaluate(() => JSON.parse(document.getElementById('scheduleData').textContent)
    .filter((i) => !i.date).map((i) => [i.filename, i.deadline_text, 0]));
  assert.ok(embedded.length >= 35);
  assert.deepEqual(undated, embedded.slice(0, 30), 'the first 30 undated items, in their order, without a date');
  assert.ok(undated.some(([, raw]) => raw === '회신: 추후 안내 1'));

  // Texts pass through the escape: the memo preview shows the markup as text.
  const item = page.locator('#agendaList li', { hasText: '일정 점검 9001' }).first();
  assert.equal(await item.locator('.agenda-note-badge').textContent(), '📝2');
  assert.equal(await item.locator('.agenda-note-badge').getAttribute('title'), '메모 2건');
  assert.equal(await item.locator('.agenda-note-preview').textContent(), '💬 나중 메모 <b>"확인"</b>');
  const noOrg = page.locator('#agendaList li', { hasText: '일정 점검 9002' });
  assert.equal(await noOrg.locator('.agenda-org').textContent(), '발신기관 미상');
  await page.close();
});

test('after a month change a day whose items are all done shows its number in the done style', async () => {
  const { page } = await openPage(`${dashboard.url}?month=2026-09`);
  const daynum = (date) => page.locator(`.cal-cell[data-date="${date}"] .cal-daynum`);
  assert.equal(await page.locator('.cal-daynum-done').count(), 0, 'the server never sets the mark');
  await page.getByRole('button', { name: '›' }).click();
  await page.getByRole('button', { name: '‹' }).click();
  assert.equal(await daynum('2026-09-05').getAttribute('class'), 'cal-daynum cal-daynum-done');
  assert.equal(await daynum('2026-08-30').getAttribute('class'), 'cal-daynum cal-daynum-done');
  assert.equal(await daynum('2026-09-15').getAttribute('class'), 'cal-daynum', 'a hold item and one without status');
  assert.equal(await daynum('2026-10-02').getAttribute('class'), 'cal-daynum');
  const color = await daynum('2026-09-05').evaluate((el) => getComputedStyle(el).color);
  assert.notEqual(color, await daynum('2026-09-15').evaluate((el) => getComputedStyle(el).color));
  await page.close();
});

test("today on a neighbouring month's day marks its dim cell, and a selection outlines over today's mark", async () => {
  const page = await browser.newPage();
  await page.clock.install({ time: new Date('2026-08-30T12:00:00') });
  await page.goto(`${dashboard.url}?month=2026-09`);
  await page.getByRole('button', { name: '›' }).click();
  await page.getByRole('button', { name: '‹' }).click();
  const cell = page.locator('.cal-cell[data-date="2026-08-30"]');
  assert.equal(await cell.getAttribute('class'), 'cal-cell dim today has-items');
  assert.equal(await page.locator('.cal-cell.today').count(), 1);
  const outline = () => cell.evaluate((el) => getComputedStyle(el).boxShadow);
  const todayOutline = await outline();
  await cell.click();
  assert.equal(await cell.getAttribute('class'), 'cal-cell dim today has-items selected');
  assert.notEqual(await outline(), todayOutline, 'the selection outline wins over today');
  await page.close();
});

test('a click on a day limits the agenda to it, 전체보기 lifts the limit, a month change clears it', async () => {
  const { page } = await openPage(`${dashboard.url}?month=2026-09`);
  const reset = page.locator('#agendaResetBtn');
  for (const rebuilt of [false, true]) {
    if (rebuilt) {
      await page.getByRole('button', { name: '›' }).click();
      await page.getByRole('button', { name: '‹' }).click();
    }
    assert.equal(await reset.isVisible(), false);
    await page.locator('.cal-cell[data-date="2026-09-15"]').click();
    assert.deepEqual(await shownAgenda(page), [['09-15', '(테스트초등학교-9004 (본문) 서울특별시교육청) 일정 점검 9004.hwp'],
      ['09-15', '(테스트초등학교-9003 (본문) 서울특별시교육청) 일정 점검 9003.hwp']]);
    assert.equal(await reset.isVisible(), true);
    assert.equal(await page.locator('.agenda-list.undated li:visible').count(), 30, 'the undated list stays whole');

    await page.locator('.cal-cell[data-date="2026-08-30"]').click();
    assert.deepEqual(await page.locator('.cal-cell.selected').evaluateAll((cs) => cs.map((c) => c.dataset.date)),
      ['2026-08-30']);
    assert.equal((await shownAgenda(page)).length, 1);
    const outline = await page.locator('.cal-cell.selected').evaluate((el) => getComputedStyle(el).boxShadow);
    assert.notEqual(outline, 'none');

    await page.locator('.cal-cell[data-date="2026-09-02"]').click();
    assert.equal(await page.locator('.cal-cell.selected').count(), 1, 'a day without items takes no click');

    await reset.click();
    assert.equal(await page.locator('.cal-cell.selected').count(), 0);
    assert.equal((await shownAgenda(page)).length, 6);
    assert.equal(await reset.isVisible(), false);
  }
  await page.locator('.cal-cell[data-date="2026-09-05"]').click();
  await page.getByRole('button', { name: '›' }).click();
  await page.getByRole('button', { name: '‹' }).click();
  assert.equal(await page.locator('.cal-cell.selected').count(), 0);
  assert.equal(await reset.isVisible(), false);
  assert.equal((await shownAgenda(page)).length, 6);
  await page.close();
});

test('an agenda item opens on a click, and its jump opens, scrolls to and flashes its card', async () => {
  const { page, errors } = await openPage(`${dashboard.url}?month=2026-09`);
  await page.setViewportSize({ width: 1400, height: 700 });
  const item = page.locator('#agendaList li', { hasText: '일정 점검 9002' });
  const body = item.locator('.agenda-body');
  assert.equal(await body.isVisible(), false);
  await item.locator('.agenda-head').click();
  assert.equal(await body.isVisible(), true);

  const card = await cardOf(page, keyOf(9002));
  const belowView = await card.evaluate((el) => el.getBoundingClientRect().top >= window.innerHeight);
  assert.equal(belowView, true, 'the card starts out of view');
  await item.getByRole('button', { name: '카드 보기 →' }).click();
  assert.match(await card.getAttribute('class'), /\bopen\b/);
  assert.match(await card.getAttribute('class'), /\bflash\b/);
  assert.equal(await card.evaluate((el) => getComputedStyle(el).animationName), 'card-flash');
  assert.equal(await card.locator('.card-body').isVisible(), true);
  await page.waitForFunction((el) => {
    const r = el.getBoundingClientRect();
    const middle = (r.top + r.bottom) / 2;
    return middle > 0 && middle < window.innerHeight;
  }, await card.elementHandle());
  await page.waitForTimeout(1600);
  assert.doesNotMatch(await card.getAttribute('class'), /\bflash\b/);
  assert.match(await card.getAttribute('class'), /\bopen\b/, 'the card stays open');

  await item.locator('.agenda-head').click();
  assert.equal(await body.isVisible(), false);

  // A jump to a card that the filters hide opens it without showing it.
  await page.getByRole('button', { name: /^기타 자료 \(/ }).click();
  const other = await cardOf(page, keyOf(9004));
  assert.equal(await other.isVisible(), false);
  await page.locator('#agendaList li', { hasText: '일정 점검 9004' }).locator('.agenda-head').click();
  await page.locator('#agendaList li', { hasText: '일정 점검 9004' }).getByRole('button', { name: '카드 보기 →' }).click();
  assert.match(await other.getAttribute('class'), /\bopen\b/);
  assert.equal(await other.isVisible(), false);
  assert.deepEqual(errors, []);
  await page.close();
});

test('the static page file changes months without touching its address', async () => {
  const address = pathToFileURL(join(dashboard.dir, 'dashboard.html')).href;
  const { page, errors } = await openPage(address);
  const first = await title(page);
  await page.getByRole('button', { name: '›' }).click();
  assert.notEqual(await title(page), first);
  assert.equal(page.url(), address);
  assert.deepEqual(errors, []);
  await page.close();
});

// A dashboard of its own, with the further documents beside the shared ones.
async function withMoreDocs(body) {
  const own = await startDashboard({ sample: 40 });
  insertDocs(own, [...DOCS, ...MORE_DOCS]);
  const page = await browser.newPage();
  try {
    await body(own, page);
  } finally {
    await page.close();
    await own.stop();
  }
}

test('deadlines read against the page clock: overdue, today and D-n tagged, a done card struck through, in both schemes', async () => {
  await withMoreDocs(async (own, page) => {
    await page.clock.install({ time: new Date('2026-09-12T10:00:00') });
    await page.goto(`${own.url}?month=2026-09`);
    const agenda = () => page.$$eval('#agendaList li', (lis) => lis
      .filter((li) => li.querySelector('.agenda-name').textContent.includes('일정 점검 900'))
      .map((li) => [li.querySelector('.agenda-name').textContent.slice(-8, -4), li.dataset.date,
        [...li.classList].filter((c) => c.startsWith('due-')).join(' '), li.querySelector('.due-tag')?.textContent ?? ''])
      .sort((a, b) => (a[1] + a[0] < b[1] + b[0] ? -1 : 1)));
    const EXPECTED = [
      ['9001', '2026-08-30', 'due-done', ''], ['9001', '2026-09-05', 'due-done', ''], ['9002', '2026-09-05', 'due-done', ''],
      ['9007', '2026-09-10', 'due-overdue', '지남'], ['9008', '2026-09-12', 'due-today', '오늘'],
      ['9003', '2026-09-15', 'due-soon', 'D-3'], ['9004', '2026-09-15', 'due-soon', 'D-3'],
      ...Array.from({ length: 12 }, () => ['9009', '2026-09-26', '', '']), ['9003', '2026-10-02', '', ''],
    ];
    assert.deepEqual(await agenda(), EXPECTED, 'the server markup');
    await page.getByRole('button', { name: '›' }).click();
    await page.getByRole('button', { name: '‹' }).click();
    assert.deepEqual(await agenda(), EXPECTED, 'the rebuilt month');

    const card = await cardOf(page, keyOf(9003));
    await card.locator('.top').click();
    assert.deepEqual(await card.locator('dd.due-soon .due-tag').allTextContents(), ['D-3']);
    const done = await cardOf(page, keyOf(9001));
    assert.equal(await done.locator('dd.due-done').count(), 2);

    for (const colorScheme of ['light', 'dark']) {
      await page.emulateMedia({ colorScheme });
      const got = await page.evaluate(() => {
        const style = (sel) => getComputedStyle(document.querySelector(sel));
        const root = getComputedStyle(document.documentElement);
        const color = (name) => { const d = document.createElement('div'); d.style.color = `var(${name})`;
          document.body.append(d); const c = getComputedStyle(d).color; d.remove(); return c; };
        return {
          overdue: style('.agenda-item.due-overdue .agenda-date').color,
          overdueTag: style('.agenda-item.due-overdue .due-tag').color,
          soonTag: style('.agenda-item.due-soon .due-tag').color,
          done: [style('.agenda-item.due-done .agenda-name').color, style('.agenda-item.due-done .agenda-name').textDecorationLine],
          doneRow: style('dd.due-done').textDecorationLine,
          fail: color('--fail'), warn: color('--warn'), faint: color('--ink-faint'), root: root.colorScheme,
        };
      });
      assert.equal(got.overdue, got.fail, colorScheme);
      assert.equal(got.overdueTag, got.fail, colorScheme);
      assert.equal(got.soonTag, got.warn, colorScheme);
      assert.deepEqual(got.done, [got.faint, 'line-through'], colorScheme);
      assert.equal(got.doneRow, 'line-through');
    }
  });
});

test('the count stands beside the day number, never over it, and days and month buttons are at least 32px', async () => {
  await withMoreDocs(async (own, page) => {
    await page.goto(`${own.url}?month=2026-09`);
    for (const width of [1920, 1561, 1400, 1200, 1000]) {
      await page.setViewportSize({ width, height: 900 });
      const got = await page.evaluate(() => {
        const box = (el) => el.getBoundingClientRect();
        const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
        const inside = (a, b) => a.left >= b.left - 0.5 && a.right <= b.right + 0.5 && a.top >= b.top - 0.5 && a.bottom <= b.bottom + 0.5;
        const cells = [...document.querySelectorAll('.cal-cell')];
        return {
          badly: cells.filter((c) => c.querySelector('.cal-dot')).filter((c) => {
            const n = box(c.querySelector('.cal-daynum'));
            const d = box(c.querySelector('.cal-dot'));
            return overlaps(n, d) || !inside(n, box(c)) || !inside(d, box(c));
          }).map((c) => c.dataset.date),
          counted: document.querySelectorAll('.cal-dot').length,
          dotFont: Math.min(...[...document.querySelectorAll('.cal-dot')].map((d) => parseFloat(getComputedStyle(d).fontSize))),
          smallest: Math.min(...cells.map((c) => Math.min(box(c).width, box(c).height))),
          buttons: [...document.querySelectorAll('.cal-nav-btn')].map((b) => Math.min(box(b).width, box(b).height)),
        };
      });
      assert.ok(got.counted >= 5, `${got.counted} counted days`);
      assert.deepEqual(got.badly, [], `no overlap at ${width}px`);
      assert.ok(got.dotFont >= 11, `count text of ${got.dotFont}px`);
      assert.ok(got.smallest >= 32, `day cells of ${got.smallest}px at ${width}px`);
      assert.deepEqual(got.buttons.map((b) => b >= 32), [true, true], `month buttons of ${got.buttons}px`);
    }
  });
});
