// The stylesheet in a real browser, checked through computed values: the
// columns around the 1560px and 1024px folds, the light and dark themes, sticky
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

test('three columns above 1560px, calendar beside the cards and the chat below them down to 1024px, one column below', async () => {
  const page = await openPage({ viewport: { width: 1561, height: 900 } });
  const columns = async (width) => {
    await page.setViewportSize({ width, height: 900 });
    return page.evaluate(() => {
      const tracks = getComputedStyle(document.querySelector('.layout')).gridTemplateColumns.split(' ');
      const boxes = ['.side-panel', '.wrap', '.chat-side'].map((s) => document.querySelector(s).getBoundingClientRect());
      return {
        tracks: tracks.map(parseFloat),
        tops: boxes.map((b) => b.top),
        bottoms: boxes.map((b) => b.bottom),
        widths: boxes.map((b) => b.width),
        lefts: boxes.map((b) => b.left),
        position: getComputedStyle(document.querySelector('.side-panel')).position,
      };
    });
  };
  const wide = await columns(1561);
  assert.equal(wide.tracks.length, 3);
  assert.equal(wide.tracks[0], 280);
  assert.equal(wide.tracks[2], 560);
  assert.ok(wide.tracks[1] > 0 && wide.tracks[1] <= 880);
  assert.equal(new Set(wide.tops).size, 1, 'the three parts stand side by side');

  for (const width of [1560, 1400, 1200, 1024]) {
    const two = await columns(width);
    assert.equal(two.tracks.length, 2, `two columns at ${width}px`);
    assert.equal(two.tracks[0], 280);
    assert.ok(two.tracks[1] > 600 && two.tracks[1] <= 880, `cards of ${two.tracks[1]}px at ${width}px`);
    assert.equal(two.tops[0], two.tops[1], 'calendar and cards side by side');
    assert.ok(two.tops[2] >= two.bottoms[1], 'the chat below the cards');
    assert.equal(two.lefts[2], two.lefts[1]);
    assert.equal(two.widths[2], two.tracks[1], 'the chat as wide as the cards');
    assert.equal(two.position, 'sticky');
  }

  const narrow = await columns(1023);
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

// Secondary text and the marks on coloured surfaces, each against the surface
// it stands on (the nearest background that is not transparent). Marks that the
// sample data may lack are placed into the first card's head for the reading.
const CONTRAST_PAIRS = [
  ['card time', '#cardList .card .meta'],
  ['field label', '#cardList .card .fields dt'],
  ['tile label', '.stat .l'],
  ['weekday head', '.cal-wd'],
  ['agenda date', '.agenda-date'],
  ['memo time', '.probe .fb-ts'],
  ['active tab', '.type-tab.active'],
  ['send button', '.chat-send'],
  ['day count', '.cal-dot'],
  ['status ok', '.probe .badge-ok'],
  ['status warning', '.probe .badge-warn'],
  ['status failure', '.probe .badge-fail'],
  ['status muted', '.probe .badge-muted'],
  ['attachment count', '.probe .bundle-badge'],
  ['missing body', '.probe .bundle-badge.missing-body'],
  ['done', '.probe .wf-done'],
  ['on hold', '.probe .wf-hold'],
  ['my task', '.probe .wf-mine'],
  ['for information', '.probe .wf-fyi'],
  ['overdue tag', '.probe .due-overdue .due-tag'],
  ['soon tag', '.probe .due-soon .due-tag'],
];

test('secondary text, the active tab, the send button and every badge keep 4.5:1 in both schemes', async () => {
  const page = await openPage();
  await page.evaluate(() => {
    const probe = document.createElement('div');
    probe.className = 'probe';
    probe.innerHTML = '<span class="fb-ts">2026-09-01 10:00</span>' +
      ['badge badge-ok', 'badge badge-warn', 'badge badge-fail', 'badge badge-muted', 'bundle-badge',
        'bundle-badge missing-body', 'wf-badge wf-done', 'wf-badge wf-hold', 'wf-badge wf-mine', 'wf-badge wf-fyi']
        .map((c) => `<span class="${c}">표시</span>`).join('') +
      '<span class="due-overdue"><span class="due-tag">지남</span></span><span class="due-soon"><span class="due-tag">D-3</span></span>';
    document.querySelector('#cardList .card .fname').append(probe);
  });
  for (const colorScheme of ['light', 'dark']) {
    await page.emulateMedia({ colorScheme });
    const ratios = await page.evaluate((pairs) => {
      const channels = (c) => c.match(/[\d.]+/g).map(Number);
      const luminance = ([r, g, b]) => [r, g, b].map((v) => v / 255)
        .map((v) => (v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4))
        .reduce((sum, v, i) => sum + v * [0.2126, 0.7152, 0.0722][i], 0);
      const surface = (el) => {
        for (let e = el; e; e = e.parentElement) {
          const c = channels(getComputedStyle(e).backgroundColor);
          if (c.length < 4 || c[3] > 0) return c;
        }
        return [255, 255, 255];
      };
      return pairs.map(([name, selector]) => {
        const el = document.querySelector(selector);
        if (!el) return [name, 0];
        const a = luminance(channels(getComputedStyle(el).color));
        const b = luminance(surface(el));
        return [name, (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05)];
      });
    }, CONTRAST_PAIRS);
    const low = ratios.filter(([, r]) => r < 4.5).map(([n, r]) => `${n} ${r.toFixed(2)}`);
    assert.deepEqual(low, [], `pairs under 4.5:1 in the ${colorScheme} scheme`);
  }
  await page.close();
});

test('Tab reaches the day cells, the agenda and a card head, which Enter and Space open and close, with a focus ring', async () => {
  const page = await openPage({ viewport: { width: 1400, height: 900 } });
  const reached = [];
  for (let i = 0; i < 200 && !reached.includes('top'); i++) {
    await page.keyboard.press('Tab');
    reached.push(await page.evaluate(() => {
      const el = document.activeElement;
      return el.matches('.card .top') ? 'top' : el.matches('.cal-cell') ? 'day' : el.matches('.agenda-head') ? 'agenda' : '';
    }));
  }
  const order = reached.filter(Boolean).filter((k, i, all) => all.indexOf(k) === i);
  assert.deepEqual(order, ['day', 'agenda', 'top'], 'days, then the agenda, then the first card head');
  const state = () => page.evaluate(() => {
    const top = document.activeElement;
    return [top.closest('.card').classList.contains('open'), top.getAttribute('aria-expanded'), top.getAttribute('role'),
      getComputedStyle(top).outlineStyle];
  });
  assert.deepEqual(await state(), [false, 'false', 'button', 'solid']);
  await page.keyboard.press('Enter');
  assert.deepEqual(await state(), [true, 'true', 'button', 'solid']);
  await page.keyboard.press(' ');
  assert.deepEqual(await state(), [false, 'false', 'button', 'solid']);
  assert.equal(await page.evaluate(() => window.scrollY < 10 || document.activeElement.getBoundingClientRect().top > 0), true,
    'Space does not scroll the page away');
  await page.close();
});

test('the chat input shows its whole placeholder at every width', async () => {
  const page = await openPage();
  for (const width of [1000, 1199, 1200, 1400, 1560, 1561, 1920]) {
    await page.setViewportSize({ width, height: 900 });
    const { need, have } = await page.evaluate(() => {
      const input = document.getElementById('chatInput');
      const cs = getComputedStyle(input);
      const probe = document.createElement('div');
      for (const p of ['fontFamily', 'fontSize', 'lineHeight', 'letterSpacing', 'wordBreak', 'overflowWrap']) probe.style[p] = cs[p];
      probe.style.cssText += ';position:absolute;white-space:pre-wrap;visibility:hidden';
      probe.style.width = `${input.clientWidth - parseFloat(cs.paddingLeft) - parseFloat(cs.paddingRight)}px`;
      probe.textContent = input.placeholder;
      document.body.append(probe);
      const height = probe.getBoundingClientRect().height;
      probe.remove();
      return { need: height, have: input.clientHeight - parseFloat(cs.paddingTop) - parseFloat(cs.paddingBottom) };
    });
    assert.ok(need <= have + 0.5, `at ${width}px the placeholder needs ${need}px and has ${have}px`);
  }
  await page.close();
});
