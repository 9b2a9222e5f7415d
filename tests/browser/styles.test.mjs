// The stylesheet in a real browser, checked through computed values: the
// columns around the 1560px and 1200px folds, the light and dark themes, sticky
// panels, long names that must wrap, the selected day, wide answer tables, the flash.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { startDashboard, launchBrowser } from './harness.mjs';

const THEME = {
  '--paper': ['#f7f5f1', '#1b1a17'],
  '--paper-alt': ['#efebe3', '#242320'],
  '--paper-raised': ['#ffffff', '#2a2823'],
  '--ink': ['#1f2430', '#ede9e0'],
  '--ink-soft': ['#55596b', '#b3ae9f'],
  '--ink-faint': ['#636776', '#a39d8e'],
  '--seal': ['#b23a2e', '#ea7b6d'],
  '--seal-fill': ['#b23a2e', '#b8483b'],
  '--seal-soft': ['#f1ddd8', '#3a2420'],
  '--line': ['#ddd6c9', '#3a362e'],
  '--ok': ['#2f6b46', '#7fbf94'],
  '--ok-soft': ['#dfeee2', '#22332a'],
  '--warn': ['#805a0e', '#d9ab5c'],
  '--warn-soft': ['#f3e6cd', '#362c18'],
  '--fail': ['#a33636', '#e08080'],
  '--fail-soft': ['#f4dcdc', '#3a2323'],
  '--done-blue': ['#2f5fa8', '#7ba7e8'],
};
const WHITE = 'rgb(255, 255, 255)';
const LONG_NAME = '가나다라마바사아자차카타파하'.repeat(12) + 'ABCDEFGHIJKLMNOPQRSTUVWXYZ'.repeat(6) + '.hwp';

function rgb(hex) {
  const n = parseInt(hex.slice(1), 16);
  return `rgb(${n >> 16}, ${(n >> 8) & 255}, ${n & 255})`;
}

let dashboard, browser;
before(async () => {
  dashboard = await startDashboard({ sample: 40 });
  // The newest row: a name of no spaces far wider than any column, due today.
  const now = new Date(Date.now() + 3600 * 1000);
  const local = new Date(now.getTime() - now.getTimezoneOffset() * 60000).toISOString();
  const fields = JSON.stringify({ organization: '교육청', deadlines: [{ label: '기한', date: local.slice(0, 10) }] });
  execFileSync('sqlite3', [dashboard.env.PAPYRN_DASHBOARD_DB,
    `INSERT INTO documents (filename, processed_at, status, summary, fields_json) VALUES ` +
    `('${LONG_NAME}', '${local.slice(0, 19)}', 'ok', '요약', '${fields}')`]);
  writeFileSync(dashboard.env.PAPYRN_CHAT_HISTORY_FILE, JSON.stringify([
    { role: 'user', content: '넓은 표를 보여줘' },
    {
      role: 'assistant',
      content: '| ' + Array.from({ length: 14 }, (_, i) => `열 제목 ${i + 1}`).join(' | ') + ' |\n|' +
        '---|'.repeat(14) + '\n| ' + Array.from({ length: 14 }, (_, i) => `꽤 긴 값 ${i + 1}`).join(' | ') + ' |',
    },
  ]));
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await dashboard?.stop();
});

async function openPage(options = {}) {
  const page = await browser.newPage({ viewport: { width: 1600, height: 1000 }, ...options });
  page.requested = [];
  page.on('request', (r) => page.requested.push(r.url()));
  await page.goto(dashboard.url);
  return page;
}

test('three columns above 1560px, a narrowed chat down to 1200px, one column of at most 880px below', async () => {
  const page = await openPage({ viewport: { width: 1561, height: 900 } });
  const columns = async (width) => {
    await page.setViewportSize({ width, height: 900 });
    return page.evaluate(() => {
      const tracks = getComputedStyle(document.querySelector('.layout')).gridTemplateColumns.split(' ');
      const tops = ['.side-panel', '.wrap', '.chat-side'].map((s) => document.querySelector(s).getBoundingClientRect().top);
      return { tracks: tracks.map(parseFloat), tops, position: getComputedStyle(document.querySelector('.side-panel')).position };
    });
  };
  const wide = await columns(1561);
  assert.equal(wide.tracks.length, 3);
  assert.equal(wide.tracks[0], 280);
  assert.equal(wide.tracks[2], 560);
  assert.ok(wide.tracks[1] > 0 && wide.tracks[1] <= 880);
  assert.equal(new Set(wide.tops).size, 1, 'the three parts stand side by side');

  for (const width of [1560, 1400, 1200]) {
    const narrowed = await columns(width);
    assert.equal(narrowed.tracks.length, 3, `three columns at ${width}px`);
    assert.equal(narrowed.tracks[0], 280);
    assert.ok(narrowed.tracks[2] >= 360 && narrowed.tracks[2] <= 560, `a chat of ${narrowed.tracks[2]}px at ${width}px`);
    assert.equal(new Set(narrowed.tops).size, 1);
    assert.equal(narrowed.position, 'sticky');
  }

  const narrow = await columns(1199);
  assert.equal(narrow.tracks.length, 1);
  assert.ok(narrow.tracks[0] <= 880 && narrow.tracks[0] > 800, `column of ${narrow.tracks[0]}px`);
  assert.ok(narrow.tops[1] < narrow.tops[2] && narrow.tops[2] < narrow.tops[0], 'main column, chat, calendar');
  assert.equal(narrow.position, 'static');
  await page.close();
});

test('every theme colour switches under a dark colour scheme; white on seal stays white', async () => {
  const page = await openPage();
  await page.locator('.chat-input').fill('x');
  await page.evaluate(() => showAutoRefreshBanner());
  const read = () => page.evaluate((names) => {
    const root = getComputedStyle(document.documentElement);
    const style = (sel) => getComputedStyle(document.querySelector(sel));
    return {
      props: Object.fromEntries(names.map((n) => [n, root.getPropertyValue(n).trim()])),
      body: [style('body').backgroundColor, style('body').color],
      card: style('.card').backgroundColor,
      sealSurfaces: ['.type-tab.active', '.chat-send', '.cal-dot', '.auto-refresh-banner']
        .map((s) => [style(s).backgroundColor, style(s).color]),
    };
  }, Object.keys(THEME));
  for (const [scheme, index] of [['light', 0], ['dark', 1]]) {
    await page.emulateMedia({ colorScheme: scheme });
    const got = await read();
    for (const [name, values] of Object.entries(THEME)) assert.equal(got.props[name], values[index], `${name} in ${scheme}`);
    assert.deepEqual(got.body, [rgb(THEME['--paper'][index]), rgb(THEME['--ink'][index])]);
    assert.equal(got.card, rgb(THEME['--paper-raised'][index]));
    for (const [background, color] of got.sealSurfaces) {
      assert.equal(background, rgb(THEME['--seal-fill'][index]));
      assert.equal(color, WHITE);
    }
  }
  await page.close();
});

test('side panels stay in view and scroll inside when taller than the window', async () => {
  const page = await openPage({ viewport: { width: 1600, height: 480 } });
  const panel = await page.evaluate(() => {
    const el = document.querySelector('.side-panel');
    const s = getComputedStyle(el);
    window.scrollTo(0, 1500);
    return { position: s.position, top: s.top, overflowY: s.overflowY, maxHeight: s.maxHeight,
      taller: el.scrollHeight > el.clientHeight, scrolledTop: el.getBoundingClientRect().top, pageY: window.scrollY };
  });
  assert.deepEqual([panel.position, panel.top, panel.overflowY, panel.maxHeight], ['sticky', '24px', 'auto', '432px']);
  assert.ok(panel.taller, 'the calendar panel holds more than the window');
  assert.ok(panel.pageY > 0);
  assert.equal(panel.scrolledTop, 24);
  await page.close();
});

test('a long file name without spaces wraps inside its card and the agenda', async () => {
  const page = await openPage();
  const got = await page.evaluate((name) => {
    const card = [...document.querySelectorAll('.card')].find((c) => c.querySelector('.fname').textContent.startsWith(name));
    const fname = card.querySelector('.fname');
    const item = [...document.querySelectorAll('.agenda-name')].find((n) => n.textContent === name);
    const lineHeight = parseFloat(getComputedStyle(fname).lineHeight);
    return {
      wrap: document.querySelector('.wrap').getBoundingClientRect().width,
      track: parseFloat(getComputedStyle(document.querySelector('.layout')).gridTemplateColumns.split(' ')[1]),
      cardFits: card.scrollWidth <= card.clientWidth,
      fnameFits: fname.scrollWidth <= fname.clientWidth,
      fnameLines: fname.getBoundingClientRect().height / lineHeight,
      agendaFits: item.scrollWidth <= item.clientWidth && item.closest('.side-panel').scrollWidth <= item.closest('.side-panel').clientWidth,
      overflowWrap: getComputedStyle(fname).overflowWrap,
    };
  }, LONG_NAME);
  assert.equal(got.wrap, got.track, 'the main column keeps its width');
  assert.equal(got.overflowWrap, 'anywhere');
  assert.ok(got.cardFits && got.fnameFits, 'the name stays inside the card');
  assert.ok(got.fnameLines >= 2, 'the name wraps onto more lines');
  assert.ok(got.agendaFits, 'the name stays inside the agenda');
  await page.close();
});

test('a day cell that is today and selected shows the ok outline', async () => {
  const page = await openPage();
  const ring = await page.evaluate(() => {
    const cell = document.querySelector('.cal-cell.today');
    const today = getComputedStyle(cell).boxShadow;
    cell.classList.add('selected');
    return { today, both: getComputedStyle(cell).boxShadow };
  });
  assert.equal(ring.today, `${rgb(THEME['--seal'][0])} 0px 0px 0px 2px inset`);
  assert.equal(ring.both, `${rgb(THEME['--ok'][0])} 0px 0px 0px 2px inset`);
  await page.close();
});

test('a wide answer table scrolls sideways inside its bubble', async () => {
  const page = await openPage();
  const got = await page.evaluate(() => {
    const bubble = document.querySelector('#chatLog .chat-assistant');
    const table = bubble.querySelector('table');
    const log = document.getElementById('chatLog');
    return {
      overflowX: getComputedStyle(table).overflowX,
      tableScrolls: table.scrollWidth > table.clientWidth,
      bubbleFits: bubble.scrollWidth <= bubble.clientWidth,
      bubbleShare: bubble.getBoundingClientRect().width / log.clientWidth,
      logFits: log.scrollWidth <= log.clientWidth,
      tableInside: table.getBoundingClientRect().right <= bubble.getBoundingClientRect().right,
    };
  });
  assert.equal(got.overflowX, 'auto');
  assert.ok(got.tableScrolls, 'the table is wider than its box');
  assert.ok(got.bubbleFits && got.logFits && got.tableInside, 'nothing spills out of the bubble');
  assert.ok(got.bubbleShare <= 0.92 + 1e-6);
  await page.close();
});

test('open and flash states of a card; nothing is loaded from outside', async () => {
  const page = await openPage();
  const got = await page.evaluate(async () => {
    const card = document.querySelector('.card');
    const body = card.querySelector('.card-body');
    const chevron = card.querySelector('.top .chevron');
    const shut = getComputedStyle(body).display;
    card.classList.add('open', 'flash');
    const s = getComputedStyle(card);
    const animation = [s.animationName, s.animationDuration, s.animationTimingFunction, s.animationIterationCount];
    await new Promise((r) => setTimeout(r, 400));
    return {
      shut,
      open: getComputedStyle(body).display,
      turn: getComputedStyle(chevron).transitionDuration,
      chevron: new DOMMatrix(getComputedStyle(chevron).transform).toString(),
      quarterTurn: new DOMMatrix('rotate(90deg)').toString(),
      animation,
      archiveList: getComputedStyle(document.querySelector('.chat-archive-list')).display,
    };
  });
  assert.equal(got.shut, 'none');
  assert.equal(got.open, 'block');
  assert.equal(got.turn, '0.15s');
  assert.equal(got.chevron, got.quarterTurn);
  assert.deepEqual(got.animation, ['card-flash', '1.5s', 'ease-out', '1']);
  assert.equal(got.archiveList, 'none');
  assert.deepEqual(page.requested.filter((u) => !u.startsWith(dashboard.url)), []);
  await page.close();
});
