// Helpers for acting on the page as a person would and telling what followed:
// a reload or none, the dialogs it asked, the requests it sent.

export const CONNECTION_FAILURE_TEXT =
  '서버에 연결할 수 없습니다. papyrn 실행 중 열리는 http://127.0.0.1 주소로 접속해 주세요.';

// Runs `action` and resolves once the page has loaded again.
export async function expectReload(page, action) {
  await Promise.all([page.waitForEvent('load'), action()]);
}

// Runs `action`, waits for the reply of the request to `path` and a moment for
// the page to act on it; resolves true when the page did not reload meanwhile.
export async function expectNoReload(page, path, action) {
  await page.evaluate(() => { window.stillTheSamePage = true; });
  await Promise.all([page.waitForResponse((r) => new URL(r.url()).pathname === path), action()]);
  await page.waitForTimeout(300);
  return page.evaluate(() => window.stillTheSamePage === true);
}

// Makes the page carry a token that the server does not know, as a page left
// open across a restart of the server does.
export async function useStaleToken(page) {
  await page.evaluate(() => {
    const el = document.getElementById('chatToken');
    if (el) el.textContent = JSON.stringify('token-of-an-earlier-server-run');
  });
}

// Answers the page's dialogs in turn and records what each one asked.
export function answerDialogs(page, answers) {
  const asked = [];
  const handler = async (dialog) => {
    asked.push({ type: dialog.type(), message: dialog.message(), defaultValue: dialog.defaultValue() });
    const answer = answers.shift();
    if (answer === undefined || answer === null || answer === false) await dialog.dismiss();
    else if (answer === true) await dialog.accept();
    else await dialog.accept(answer);
  };
  page.on('dialog', handler);
  return { asked, stop: () => page.off('dialog', handler) };
}

// Counts the POST requests the page sends.
export function countPosts(page) {
  const posts = [];
  page.on('request', (r) => { if (r.method() === 'POST') posts.push(new URL(r.url()).pathname); });
  return posts;
}

// The cards in page order with what their data attributes say.
export function cardsOnPage(page) {
  return page.$$eval('#cardList .card', (cards) => cards.map((c) => ({
    key: c.getAttribute('data-group'),
    doctype: c.getAttribute('data-doctype'),
    processed: c.getAttribute('data-processed') || '',
    receipt: c.getAttribute('data-receipt') || '',
    status: c.getAttribute('data-status') || '',
    assignment: c.getAttribute('data-assignment') || '',
    members: JSON.parse(c.getAttribute('data-members')),
    linkable: !!c.querySelector('.wf-btn-link'),
    shown: c.style.display !== 'none',
  })));
}

// The card of a group key; CSS.escape keeps any key usable in the selector.
export async function cardOf(page, key) {
  const selector = await page.evaluate((k) => `#cardList .card[data-group="${CSS.escape(k)}"]`, key);
  return page.locator(selector);
}
