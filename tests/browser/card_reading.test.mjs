// What a card says of a 공문 read without an AI, in a real browser against the
// real server: the 제목 row, the excerpt of the 본문, the sentence each deadline
// was read from, why the AI failed, the text behind 본문 보기 (and what the static page file says
// instead), and 기한 고치기 with 원래대로 across reloads and in the calendar.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { startDashboard, launchBrowser } from './harness.mjs';
import { insertDocument, readCsvFile, stateFile, sql } from './state_files.mjs';
import { expectReload, expectNoReload, countPosts, cardOf } from './page_helpers.mjs';

const TITLE = '2027학년도 현장체험학습 안전 관리 안내';
const SOURCE = '현장체험학습 신청서는 2027. 1. 15.(금) 17:00까지 제출하여 주시기 바랍니다.';
const DETAIL = [
  '서울특별시교육청', '수신', '각 초등학교장', '(경유)', '제목', TITLE,
  '1. 관련: 교무과-1234(2026. 12. 1.)',
  '2. <붙임> 신청서를 작성하여 "기한" 안에 제출하여 주시기 바랍니다.',
  '붙임  현장체험학습 신청서 1부.  끝.',
].join('\n');
const FIELDS = {
  title: TITLE, kind: '공문', organization: '서울특별시교육감', target: '각 초등학교장',
  enforcement_date: '2026. 12. 20.', attachments: ['현장체험학습 신청서 1부'],
  deadlines: [{ label: '신청서 제출', date: '2027. 1. 15.(금) 17:00까지', source: SOURCE }],
  sources: [{ field: 'title', by: 'rule', line: '제목 ' + TITLE }],
};
const KEY = '__single__9001';
const AI_FAILURE = 'claude 응답 없음(120초) <로그인 필요> & "재시도"';
const DIALOG = '.page-dialog.deadline-dialog';

let dashboard, browser;
before(async () => {
  dashboard = await startDashboard({ sample: 10 });
  const documents = [
    // No number, no summary: the reader's kind alone makes it a 공문.
    { id: 9001, filename: '공문 0001.hwp', status: 'disabled', fields: FIELDS,
      backupPath: join(dashboard.dir, '원본 0001.hwp') },
    // The title stands in the file name, spelt with other separators.
    { id: 9002, filename: '2027학년도_현장체험학습_안전관리_안내.hwp', status: 'disabled',
      fields: { ...FIELDS, deadlines: [], sources: [] } },
    // The AI failed on it; the watcher wrote why.
    { id: 9003, filename: '공문 0003.hwp', status: 'ai_failed', fields: { ...FIELDS, analysis_error: AI_FAILURE } },
  ];
  for (const doc of documents) {
    insertDocument(dashboard, { ...doc, processedAt: `2030-01-01T09:00:0${doc.id % 10}`, detail: DETAIL });
    sql(dashboard, `UPDATE documents SET id = ${doc.id} WHERE id = (SELECT MAX(id) FROM documents)`);
  }
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await dashboard?.stop();
});

async function withPage(address, body) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  try {
    await page.goto(address);
    await body(page);
    assert.deepEqual(errors, [], 'the page raised no script errors');
  } finally {
    await page.close();
  }
}

async function openCard(page, key) {
  const card = await cardOf(page, key);
  if (!(await card.evaluate((c) => c.classList.contains('open')))) await card.locator('.top').click();
  return card;
}

const fieldRows = (card) => card.locator('dl.fields').evaluate((dl) =>
  Array.from(dl.children).map((el) => `${el.tagName.toLowerCase()}${el.className ? '.' + el.className : ''}: ` +
    el.textContent.trim()));

test('a card read without an AI: the 공문 tab, a 제목 row only where the name lacks it, the excerpt, each source', async () => {
  await withPage(dashboard.url, async (page) => {
    await page.getByRole('button', { name: /^공문 \(/ }).click();
    const card = await cardOf(page, KEY);
    assert.equal(await card.getAttribute('data-doctype'), 'official');
    assert.equal(await card.isVisible(), true);

    await openCard(page, KEY);
    assert.deepEqual((await fieldRows(card)).slice(0, 2), ['dt: 제목', `dd: ${TITLE}`]);
    assert.ok((await fieldRows(card)).includes('dt: 시행일'));
    const other = await openCard(page, '__single__9002');
    assert.ok(!(await fieldRows(other)).includes('dt: 제목'), 'the file name already says the title');

    const excerpt = card.locator('.excerpt');
    assert.equal(await excerpt.locator('.excerpt-title').textContent(), '본문 첫머리');
    assert.equal(await excerpt.locator('.excerpt-text').textContent(),
      '1. 관련: 교무과-1234(2026. 12. 1.)\n2. <붙임> 신청서를 작성하여 "기한" 안에 제출하여 주시기 바랍니다.\n' +
      '붙임  현장체험학습 신청서 1부.  끝.');

    const due = card.locator('dd[data-due]');
    assert.equal(await due.textContent(), '2027. 1. 15.(금) 17:00까지');
    assert.equal(await due.getAttribute('data-due'), '2027-01-15');
    assert.equal(await due.getAttribute('title'), SOURCE, 'the sentence on hover');
    const source = card.locator('.deadline-source');
    assert.equal(await source.textContent(), `근거: ${SOURCE}`);
    assert.equal(await source.isVisible(), true);
    assert.ok(!(await card.getAttribute('data-search')).includes('"by"'), 'sources stay out of the search text');
    await card.locator('.top').click();
    assert.equal(await source.isVisible(), false, 'only the opened card shows it');
  });
});

test('a card whose AI failed says why under its time line, closed as well as open', async () => {
  await withPage(dashboard.url, async (page) => {
    const card = await cardOf(page, '__single__9003');
    const reason = card.locator('.top .analysis-error');
    assert.equal(await reason.textContent(), `AI 요약 실패 이유: ${AI_FAILURE}`);
    assert.equal(await reason.isVisible(), true);
    assert.ok(await reason.evaluate((el) => el.previousElementSibling.classList.contains('meta')));
    assert.equal(await card.locator('.badge').textContent(), 'AI 요약 실패');
    assert.equal(await (await cardOf(page, KEY)).locator('.analysis-error').count(), 0);
  });
});

test('본문 보기 asks for the text with the page token when opened; the static page file says where to read it', async () => {
  await withPage(dashboard.url, async (page) => {
    const asked = [];
    page.on('request', (r) => { if (new URL(r.url()).pathname === '/document-text') asked.push(r); });
    const card = await openCard(page, KEY);
    assert.match(await card.locator('.detail-link').textContent(), /^원문 전체 보기 \(한글\/뷰어에서 열기\)$/);
    assert.equal(await card.locator('details.full').count(), 0);
    const text = card.locator('details.body-text pre');
    assert.equal(await text.textContent(), '', 'nothing is fetched before it is opened');
    await card.locator('details.body-text summary').click();
    await page.waitForFunction((el) => el.textContent.startsWith('서울특별시교육청'), await text.elementHandle());
    assert.equal(await text.textContent(), DETAIL);
    assert.equal(asked.length, 1);
    const token = await page.evaluate(() => chatToken());
    assert.equal(await asked[0].headerValue('x-papyrn-chat-token'), token);
    await card.locator('details.body-text summary').click();
    await card.locator('details.body-text summary').click();
    assert.equal(asked.length, 1, 'opened again, the text is not fetched again');

    const html = await (await fetch(dashboard.url)).text();
    const file = join(dashboard.dir, 'saved.html');
    writeFileSync(file, html);
    await withPage(pathToFileURL(file).href, async (saved) => {
      const savedCard = await openCard(saved, KEY);
      await savedCard.locator('details.body-text summary').click();
      const said = savedCard.locator('details.body-text pre');
      await saved.waitForFunction((el) => el.textContent !== '', await said.elementHandle());
      assert.equal(await said.textContent(),
        '본문은 대시보드 창에서만 볼 수 있습니다. papyrn 실행 중 열리는 http://127.0.0.1 주소로 접속해 주세요.');
    });
  });
});

const agendaTexts = (page) => page.locator('#agendaList .agenda-item').evaluateAll((items) =>
  items.filter((li) => li.textContent.includes('공문 0001.hwp'))
    .map((li) => `${li.getAttribute('data-date')} ${li.querySelector('.agenda-raw').textContent}`));

test('기한 고치기 by keyboard replaces the deadlines on the card and in the calendar; 원래대로 brings them back', async () => {
  await withPage(`${dashboard.url}?month=2027-01`, async (page) => {
    assert.deepEqual(await agendaTexts(page), ['2027-01-15 신청서 제출: 2027. 1. 15.(금) 17:00까지']);
    let card = await openCard(page, KEY);
    const button = card.getByRole('button', { name: '기한 고치기' });
    const posts = countPosts(page);

    // Escape leaves everything as it was.
    await button.focus();
    await page.keyboard.press('Enter');
    const dialog = page.locator(DIALOG);
    assert.equal(await dialog.isVisible(), true);
    assert.deepEqual(await dialog.locator('input').evaluateAll((inputs) => inputs.map((i) => i.value)),
      ['신청서 제출', '2027. 1. 15.(금) 17:00까지']);
    assert.equal(await dialog.getByRole('button', { name: '원래대로' }).count(), 0, 'nothing to undo yet');
    await page.keyboard.press('Escape');
    assert.equal(await dialog.count(), 0);
    assert.deepEqual(posts, []);

    // A deadline without a date is refused with a reason, and what was typed stays.
    await button.click();
    await dialog.getByRole('button', { name: '+ 기한 추가' }).click();
    await page.keyboard.type('결과 보고');
    assert.equal(await expectNoReload(page, '/card-deadlines', () => page.keyboard.press('Enter')), true);
    assert.equal(await dialog.locator('.deadline-dialog-status').textContent(),
      '날짜가 비어 있는 기한이 있습니다. 날짜를 적거나 그 줄을 지워 주세요.');

    // Then, by keyboard: a new date for the first, a date for the second, Enter saves.
    await dialog.locator('.deadline-edit-date').first().focus();
    await page.keyboard.press('ControlOrMeta+a');
    await page.keyboard.type('2027. 1. 22.(금) 17:00까지');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    await page.keyboard.type('2027. 1. 29.');
    await expectReload(page, () => page.keyboard.press('Enter'));

    assert.match(page.url(), /month=2027-01/);
    card = await cardOf(page, KEY);
    assert.match(await card.getAttribute('class'), /\bopen\b/, 'the reloaded page opens the card');
    assert.deepEqual((await fieldRows(card)).filter((r) => r.startsWith('dt: 기한') || r.startsWith('dd')).slice(-4), [
      'dt: 기한(신청서 제출)(고침)', 'dd: 2027. 1. 22.(금) 17:00까지', 'dt: 기한(결과 보고)(고침)', 'dd: 2027. 1. 29.']);
    assert.equal(await card.locator('.deadline-source').count(), 0, 'a corrected deadline has no source');
    assert.deepEqual(await agendaTexts(page),
      ['2027-01-22 신청서 제출: 2027. 1. 22.(금) 17:00까지', '2027-01-29 결과 보고: 2027. 1. 29.']);
    assert.deepEqual(readCsvFile(stateFile(dashboard, 'card_deadlines.csv')), [
      { doc_key: KEY, label: '신청서 제출', date: '2027. 1. 22.(금) 17:00까지' },
      { doc_key: KEY, label: '결과 보고', date: '2027. 1. 29.' },
    ]);
    assert.match(readCsvFile(stateFile(dashboard, 'schedule.csv')).find((r) => r.group_key === KEY).deadline_text,
      /1\. 22\./);

    // In the dark scheme the dialog takes the dark paper; 원래대로 undoes the correction.
    await page.emulateMedia({ colorScheme: 'dark' });
    await card.getByRole('button', { name: '기한 고치기' }).click();
    const colours = await page.locator(DIALOG).evaluate((box) => ({
      box: getComputedStyle(box).backgroundColor,
      input: getComputedStyle(box.querySelector('input')).backgroundColor,
      text: getComputedStyle(box).color,
    }));
    assert.deepEqual(colours, { box: 'rgb(42, 40, 35)', input: 'rgb(36, 35, 32)', text: 'rgb(237, 233, 224)' });
    await expectReload(page, () => page.locator(DIALOG).getByRole('button', { name: '원래대로' }).click());

    card = await cardOf(page, KEY);
    assert.equal(await card.locator('.deadline-corrected').count(), 0);
    assert.equal(await card.locator('.deadline-source').textContent(), `근거: ${SOURCE}`);
    assert.deepEqual(await agendaTexts(page), ['2027-01-15 신청서 제출: 2027. 1. 15.(금) 17:00까지']);
    assert.deepEqual(readCsvFile(stateFile(dashboard, 'card_deadlines.csv')), []);
  });
});
