// What a person sees first: at the window's own size of 1400×900, and at
// 1024×700, the calendar with its whole month grid and the top of the card list
// stand side by side, the chat below them; a narrower window stacks them with a
// compact calendar; a long conversation opens on its latest message, after every
// reload too; the days of neighbouring months stay readable on dark paper.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { startDashboard, launchBrowser } from './harness.mjs';
import { insertDocument, writeCsvFile, stateFile } from './state_files.mjs';
import { expectReload } from './page_helpers.mjs';

// A picture that is 120px high once decoded: the log's height grows only then.
const PICTURE = Buffer.from('<svg xmlns="http://www.w3.org/2000/svg" width="120" height="120">' +
  '<rect width="120" height="120" fill="#b23a2e"/></svg>').toString('base64');
const LATEST_ANSWER = '마지막 답변입니다.';

// A conversation far taller than the log, with a picture near its end.
function longConversation() {
  const turns = [];
  for (let i = 1; i <= 30; i++) {
    turns.push({ role: 'user', content: `질문 ${i}` });
    turns.push({ role: 'assistant', content: `답변 ${i} `.repeat(30) });
  }
  turns.push({ role: 'user', content: '이 사진도 봐줘', images: [{ base64: PICTURE, mime_type: 'image/svg+xml' }] });
  turns.push({ role: 'assistant', content: LATEST_ANSWER });
  return turns;
}

// Deadlines on Sunday 30 August 2026, a dim day of September's grid; the set is
// done, so the rebuilt grid writes that day's number in the done blue.
const DONE_KEY = '테스트초등학교-9101';

let dashboard, browser;
before(async () => {
  dashboard = await startDashboard({ sample: 40 });
  writeFileSync(dashboard.env.PAPYRN_CHAT_HISTORY_FILE, JSON.stringify(longConversation()));
  insertDocument(dashboard, {
    filename: `(${DONE_KEY} (본문) 서울특별시교육청) 이웃 달 마감.hwp`,
    processedAt: '2026-08-20T09:00:00',
    fields: { document_number: DONE_KEY, organization: '서울특별시교육청', deadlines: [{ label: '기한', date: '2026.8.30' }] },
  });
  writeCsvFile(stateFile(dashboard, 'card_status.csv'), ['doc_key', 'status'], [{ doc_key: DONE_KEY, status: 'done' }]);
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await dashboard?.stop();
});

async function openPage(viewport, colorScheme = 'light', address = dashboard.url) {
  const page = await browser.newPage({ viewport, colorScheme });
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(address);
  return { page, errors };
}

// Where the parts stand, in page coordinates, and whether anything scrolls sideways.
function firstScreen(page) {
  return page.evaluate(() => {
    const box = (el) => {
      const r = el.getBoundingClientRect();
      return { left: r.left, right: r.right, top: r.top + scrollY, bottom: r.bottom + scrollY, width: r.width, height: r.height };
    };
    const layout = document.querySelector('.layout');
    const ls = getComputedStyle(layout);
    const log = document.getElementById('chatLog');
    return {
      tracks: ls.gridTemplateColumns.split(' ').map(parseFloat),
      content: layout.clientWidth - parseFloat(ls.paddingLeft) - parseFloat(ls.paddingRight),
      gap: parseFloat(ls.columnGap),
      calendar: box(document.querySelector('.side-panel')),
      grid: box(document.querySelector('.cal-grid')),
      cell: box(document.querySelector('.cal-cell')),
      main: box(document.querySelector('.wrap')),
      card: box(document.querySelector('#cardList .card')),
      chat: box(document.querySelector('.chat-side')),
      log: box(log),
      input: box(document.querySelector('.chat-input-row')),
      sideways: document.documentElement.scrollWidth > document.documentElement.clientWidth,
      logOverflows: log.scrollHeight > log.clientHeight,
      logAtEnd: log.scrollTop + log.clientHeight >= log.scrollHeight - 1,
      latestShown: (() => {
        const last = log.lastElementChild.getBoundingClientRect();
        const r = log.getBoundingClientRect();
        return last.top >= r.top - 1 && last.bottom <= r.bottom + 1 && log.lastElementChild.textContent.includes('마지막 답변');
      })(),
    };
  });
}

function assertLogOnLatest(got) {
  assert.ok(got.logOverflows, 'the conversation is taller than the log');
  assert.ok(got.logAtEnd, 'the log is scrolled to its end');
  assert.ok(got.latestShown, 'the latest answer is in view');
}

for (const colorScheme of ['light', 'dark']) {
  test(`at 1400×900 (${colorScheme}) calendar and first cards share the first screen, the chat below the cards`, async () => {
    const { page, errors } = await openPage({ width: 1400, height: 900 }, colorScheme);
    const got = await firstScreen(page);
    assert.equal(got.tracks.length, 2);
    assert.equal(got.tracks[0], 280, 'a calendar wide enough for 32px days');
    assert.ok(got.tracks[1] > 800 && got.tracks[1] <= 880, `a main column of ${got.tracks[1]}px`);
    assert.ok(got.calendar.right <= got.main.left, 'calendar, then cards, from left to right');
    assert.deepEqual([got.calendar.top, got.main.top], [40, 40]);
    assert.ok(got.chat.top >= got.main.bottom && got.chat.left === got.main.left, 'the chat below the cards');
    assert.equal(got.chat.width, got.tracks[1]);
    assert.ok(got.grid.bottom <= 900, `the month grid ends at ${got.grid.bottom}`);
    assert.ok(got.card.bottom <= 900, `the first card ends at ${got.card.bottom}`);
    assert.equal(got.sideways, false);
    assertLogOnLatest(got);

    // Scrolled down to the chat, the calendar still stands beside it.
    const calendar = await page.evaluate(() => {
      document.querySelector('.chat-side').scrollIntoView({ block: 'end' });
      const el = document.querySelector('.side-panel');
      const cs = getComputedStyle(el);
      const panel = el.getBoundingClientRect();
      const chat = document.querySelector('.chat-side').getBoundingClientRect();
      return { style: [cs.position, cs.top, cs.maxHeight, cs.overflowY], clear: panel.right <= chat.left, top: panel.top };
    });
    assert.ok(await page.evaluate(() => window.scrollY > 0), 'the page scrolls');
    assert.deepEqual(calendar.style, ['sticky', '24px', '852px', 'auto']);
    assert.ok(calendar.clear, 'beside the chat, not over it');
    assert.ok(calendar.top >= 24 && calendar.top < 900, `the calendar in view at ${calendar.top}`);
    assert.deepEqual(errors, []);
    await page.close();
  });
}

// The month grid stands whole beside the cards in a small window, without
// scrolling inside the panel; what does not fit below it is the agenda's.
test('at 1024×700 the whole month grid stands beside the cards', async () => {
  const { page, errors } = await openPage({ width: 1024, height: 700 });
  const got = await firstScreen(page);
  const panel = await page.evaluate(() => {
    const el = document.querySelector('.side-panel');
    const grid = document.querySelector('.cal-grid').getBoundingClientRect();
    return { scrollTop: el.scrollTop, visibleBottom: el.getBoundingClientRect().top + el.clientHeight, gridBottom: grid.bottom };
  });
  assert.equal(got.tracks.length, 2);
  assert.equal(got.calendar.top, got.main.top, 'calendar and cards side by side');
  assert.ok(got.calendar.right <= got.main.left);
  assert.ok(got.card.top < 700, `the first card starts at ${got.card.top}`);
  assert.equal(panel.scrollTop, 0);
  assert.ok(panel.gridBottom <= panel.visibleBottom && panel.gridBottom <= 700,
    `the grid ends at ${panel.gridBottom}, the panel shows down to ${panel.visibleBottom}`);
  assert.ok(got.cell.width >= 32, `day cells of ${got.cell.width}px`);
  assert.ok(got.chat.top >= got.main.bottom, 'the chat below the cards');
  assert.equal(got.sideways, false);
  assert.deepEqual(errors, []);
  await page.close();
});

test('at 1000×800 the parts stack, cards first, then the chat and a compact, centred calendar', async () => {
  const { page, errors } = await openPage({ width: 1000, height: 800 });
  const got = await firstScreen(page);
  assert.equal(got.tracks.length, 1);
  assert.ok(got.tracks[0] <= 880);
  assert.ok(got.main.bottom <= got.chat.top && got.chat.bottom <= got.calendar.top, 'main column, chat, calendar');
  assert.ok(got.cell.width <= 56.5 && got.cell.height <= 56.5, `day cells of ${got.cell.width}×${got.cell.height}px`);
  const centre = (b) => (b.left + b.right) / 2;
  assert.ok(Math.abs(centre(got.grid) - centre(got.calendar)) < 1, 'the grid is centred in its panel');
  assert.ok(got.card.top < 800, `the first card starts at ${got.card.top}`);
  assert.equal(got.sideways, false);
  assertLogOnLatest(got);
  assert.deepEqual(errors, []);
  await page.close();
});

test('after a card write reloads the page, the conversation again shows its latest message', async () => {
  const { page, errors } = await openPage({ width: 1400, height: 900 });
  await page.evaluate(() => { document.getElementById('chatLog').scrollTop = 0; });
  const card = page.locator('#cardList .card').first();
  await card.locator('.top').click();
  await expectReload(page, () => card.locator('.wf-btn-mine').click());
  assertLogOnLatest(await firstScreen(page));
  assert.deepEqual(errors, []);
  await page.close();
});

// WCAG contrast of two sRGB colours given as [r, g, b].
function contrast(a, b) {
  const lum = (c) => c.map((v) => {
    const s = v / 255;
    return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  }).reduce((sum, v, i) => sum + v * [0.2126, 0.7152, 0.0722][i], 0);
  const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

test('in the dark scheme every day of a neighbouring month keeps 3:1 against its cell', async () => {
  const { page } = await openPage({ width: 1400, height: 900 }, 'dark', `${dashboard.url}?month=2026-09`);
  // A rebuild of the same month, which adds the done mark.
  await page.evaluate(() => { shiftMonth(1); shiftMonth(-1); });
  const cells = await page.evaluate(() => {
    const rgb = (text) => text.match(/[\d.]+/g).slice(0, 3).map(Number);
    const panel = rgb(getComputedStyle(document.querySelector('.side-panel')).backgroundColor);
    return [...document.querySelectorAll('.cal-cell.dim')].map((cell) => {
      const num = cell.querySelector('.cal-daynum');
      return {
        date: cell.dataset.date,
        done: num.classList.contains('cal-daynum-done'),
        items: cell.classList.contains('has-items'),
        opacity: Number(getComputedStyle(cell).opacity),
        ink: rgb(getComputedStyle(num).color),
        paper: rgb(getComputedStyle(cell).backgroundColor),
        panel,
      };
    });
  });
  assert.ok(cells.some((c) => !c.items), 'a dim day without items');
  assert.ok(cells.some((c) => c.done && c.date === '2026-08-30'), 'a dim day in the done mark');
  // The cell is drawn at its opacity over the panel, its number and its paper alike.
  const over = (colour, c) => colour.map((v, i) => c.opacity * v + (1 - c.opacity) * c.panel[i]);
  for (const c of cells) {
    const ratio = contrast(over(c.ink, c), over(c.paper, c));
    assert.ok(ratio >= 3, `${c.date}: ${ratio.toFixed(2)}:1`);
  }
  await page.close();
});
