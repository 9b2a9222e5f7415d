// Takes the README screenshots from the real page: the console server over a
// temporary state of sample documents, a few memos and marks made through the
// page's own endpoints, one short conversation whose first answer names two of
// the documents it drew on, then the light and the dark colour scheme in
// Chromium at the window's size, 1400×900; and for the user guide the link
// dialog over a card.
//   node scripts/screenshots.mjs OUT_DIR
import { writeFileSync, mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { startDashboard, launchBrowser } from '../tests/browser/harness.mjs';

const outDir = resolve(process.argv[2] || 'docs');
mkdirSync(outDir, { recursive: true });

const CONVERSATION = [
  { role: 'user', content: '이번 달 마감인 공문을 기한 순으로 정리해줘' },
  {
    role: 'assistant',
    content: [
      '이번 달 **제출 기한**이 있는 공문입니다.',
      '| 기한 | 공문 | 할 일 |',
      '|---|---|---|',
      '| 9월 5일 | 방과후학교 운영 계획 | 계획서 제출 |',
      '| 9월 12일 | 개인정보 보호 실태 점검 | 점검표 회신 |',
      '',
      '- 계획서는 붙임 `서식 1`을 사용하세요.',
      '- 점검표는 담당자 지정 후 회신합니다.',
    ].join('\n'),
  },
  { role: 'user', content: '점검표 회신 문구 초안도 써줘' },
  {
    role: 'assistant',
    content: '초안입니다.\n\n1. 관련: 교육청 개인정보 보호 실태 점검\n2. 위 호와 관련하여 본교 점검 결과를 붙임과 같이 제출합니다.\n\n붙임: 점검표 1부. 끝.',
  },
];

const dashboard = await startDashboard({ sample: 24 });
const browser = await launchBrowser();
try {
  writeFileSync(dashboard.env.PAPYRN_CHAT_HISTORY_FILE, JSON.stringify(CONVERSATION, null, 2));
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  await page.goto(dashboard.url);
  const sources = await page.evaluate(async () => {
    const post = (path, payload) => fetch(path, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Papyrn-Chat-Token': chatToken() },
      body: JSON.stringify(payload),
    });
    const keys = [...document.querySelectorAll('.card')].map((c) => c.dataset.group);
    await post('/card-assignment', { doc_key: keys[0], assignment: 'mine' });
    await post('/feedback', { text: '교무부장님께 계획서 초안 공유함', doc_key: keys[0] });
    await post('/card-status', { doc_key: keys[2], status: 'done' });
    await post('/card-assignment', { doc_key: keys[3], assignment: 'fyi' });
    await post('/card-status', { doc_key: keys[4], status: 'hold' });
    return [1, 5].map((i) => {
      const card = document.querySelectorAll('.card')[i];
      return { filename: JSON.parse(card.dataset.members)[0], processed_at: '', group_key: card.dataset.group };
    });
  });
  CONVERSATION[1].sources = sources;
  writeFileSync(dashboard.env.PAPYRN_CHAT_HISTORY_FILE, JSON.stringify(CONVERSATION, null, 2));
  await page.reload();
  await page.locator('.card .top').first().click();
  for (const scheme of ['light', 'dark']) {
    await page.emulateMedia({ colorScheme: scheme });
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.screenshot({ path: join(outDir, `screenshot-${scheme}.png`) });
  }
  // For the user guide: the link dialog over a single document's card.
  await page.emulateMedia({ colorScheme: 'light' });
  const stray = page.locator('.card', { has: page.locator('.wf-btn-link') }).first();
  await stray.locator('.top').click();
  await stray.locator('.wf-btn-link').click();
  await page.locator('.page-dialog').waitFor();
  await page.screenshot({ path: join(outDir, 'guide-link-dialog.png') });
  await page.close();
} finally {
  await browser.close();
  await dashboard.stop();
}
