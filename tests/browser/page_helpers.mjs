// Helpers for acting on the page as a person would and telling what followed:
// a reload or none, the dialogs it asked, the requests it sent, the polls.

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

// The page asks /api/watch once while it loads and again at every poll; a
// server without that route answers 404 and is polled at /api/status instead.
const pathOf = (r) => new URL(r.url()).pathname;
const isPollQuestion = (r) => pathOf(r) === '/api/watch' || pathOf(r) === '/api/status';

// One poll of a page whose timers run on page.clock; resolves true when the
// page did not reload. The question at load was asked before the page's load
// event, so the first question after the clock moves is the poll's.
export async function pollWithoutReload(page) {
  await page.evaluate(() => { window.stillTheSamePage = true; });
  const first = page.waitForRequest(isPollQuestion);
  const fallback = page.waitForRequest((r) => pathOf(r) === '/api/status');
  fallback.catch(() => {});
  await page.clock.runFor(30000);
  const request = await first;
  const response = await request.response();
  if (pathOf(request) === '/api/watch' && response && response.status() === 404) await (await fallback).response();
  await page.waitForTimeout(300);
  return page.evaluate(() => window.stillTheSamePage === true);
}

// One poll that reloads the page; resolves once the page has loaded again.
export async function pollWithReload(page) {
  await expectReload(page, () => page.clock.runFor(30000));
}

// Pastes a small PNG of one colour into the chat input through a synthetic
// clipboard event; returns whether the page prevented the browser's own paste.
export function pasteImage(page, color, withText = false) {
  return page.evaluate(async ({ color, withText }) => {
    const canvas = document.createElement('canvas');
    canvas.width = canvas.height = 4;
    const ctx = canvas.getContext('2d');
    ctx.fillStyle = color;
    ctx.fillRect(0, 0, 4, 4);
    const blob = await new Promise((ok) => canvas.toBlob(ok, 'image/png'));
    const data = new DataTransfer();
    if (withText) data.setData('text/plain', '같이 복사된 글');
    data.items.add(new File([blob], 'shot.png', { type: 'image/png' }));
    const event = new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true });
    document.getElementById('chatInput').dispatchEvent(event);
    return event.defaultPrevented;
  }, { color, withText });
}

// The data URLs of the chat's pending images, in order.
export const previewSources = (page) =>
  page.locator('#chatImagePreview .chat-image-preview-item img').evaluateAll((imgs) => imgs.map((i) => i.src));

// Makes the page carry a token that the server does not know, as a page left
// open across a restart of the server does.
export async function useStaleToken(page) {
  await page.evaluate(() => {
    const el = document.getElementById('chatToken');
    if (el) el.textContent = JSON.stringify('token-of-an-earlier-server-run');
  });
}

// Answers the page's own dialogs in turn, as a person would with a click: true
// or a text (typed into the field first) confirms, false, null or no answer left
// cancels; an alert is always confirmed. Records what each one asked; until(n)
// resolves once n dialogs have been answered.
export function answerDialogs(page, answers) {
  const asked = [];
  const waiters = [];
  let running = true;
  const settle = () => {
    for (let i = waiters.length - 1; i >= 0; i--) {
      if (asked.length >= waiters[i].n) waiters.splice(i, 1)[0].resolve();
    }
  };
  (async () => {
    while (running) {
      const seen = await page.evaluate(() => {
        const box = document.querySelector('.page-dialog');
        if (!box || box.dataset.seen) return null;
        box.dataset.seen = 'yes';
        const input = box.querySelector('.page-dialog-input');
        return {
          type: box.dataset.kind,
          message: box.querySelector('.page-dialog-message').textContent,
          defaultValue: input ? input.value : '',
        };
      }).catch(() => null);
      if (!seen) {
        await new Promise((r) => setTimeout(r, 20));
        continue;
      }
      asked.push(seen);
      const answer = answers.shift();
      await page.evaluate((given) => {
        const box = document.querySelector('.page-dialog');
        const input = box.querySelector('.page-dialog-input');
        if (typeof given === 'string' && input) input.value = given;
        const accept = box.dataset.kind === 'alert' || (given !== undefined && given !== null && given !== false);
        box.querySelector(accept ? '.page-dialog-ok' : '.page-dialog-cancel').click();
      }, answer ?? null).catch(() => {});
      settle();
    }
  })();
  return {
    asked,
    until: (n) => new Promise((resolve) => { waiters.push({ n, resolve }); settle(); }),
    stop: () => { running = false; },
  };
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
