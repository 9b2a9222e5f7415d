// The browser figure of the benchmark report: in Chromium (playwright-core, as
// the browser tests use it), a click on a card's "완료" to the reloaded page's
// load event, against a running dashboard, with the server's share of that time
// from Resource and Navigation Timing: the POST's and the page's time from
// request to first byte. Beside it, the same page reloaded from a static file
// server: what the browser itself needs for those bytes.
//
//   node bench/browser.mjs DASHBOARD_URL STATIC_PAGE_URL [ROUNDS]
// Prints one line of JSON with every round's figures in milliseconds.
import { launchBrowser } from '../tests/browser/harness.mjs';

const [url, staticUrl, roundsText] = process.argv.slice(2);
const rounds = Number(roundsText || 7);

// Records, in the page's own clock, when the next click on a "완료" button
// happens; sessionStorage carries it over the reload.
function markClicks() {
  document.addEventListener('click', (e) => {
    if (e.target.closest('.wf-btn-done')) sessionStorage.setItem('clickedAt', String(performance.timeOrigin + e.timeStamp));
  }, true);
}

function navigationFigures() {
  const n = performance.getEntriesByType('navigation')[0];
  return {
    startedAt: Number(sessionStorage.getItem('clickedAt') || sessionStorage.getItem('reloadedAt')),
    origin: performance.timeOrigin,
    requestStart: n.requestStart,
    responseStart: n.responseStart,
    responseEnd: n.responseEnd,
    loadEventStart: n.loadEventStart,
  };
}

function figures(nav, post) {
  const total = nav.origin + nav.loadEventStart - nav.startedAt;
  const pageServer = nav.responseStart - nav.requestStart;
  const postServer = post ? post.responseStart - post.requestStart : 0;
  return {
    total,
    server: postServer + pageServer,
    post: post ? post.responseEnd : 0,
    page_first_byte: pageServer,
    page_transfer: nav.responseEnd - nav.responseStart,
  };
}

const browser = await launchBrowser();
try {
  const page = await browser.newPage();
  let lastPost = null;
  page.on('requestfinished', (r) => {
    if (r.method() === 'POST') lastPost = r.timing();
  });
  const dashboard = [];
  await page.goto(url, { waitUntil: 'load' });
  for (let i = 0; i < rounds; i++) {
    await page.evaluate(markClicks);
    const card = page.locator('#cardList .card').first();
    if (!(await card.evaluate((c) => c.classList.contains('open')))) await card.locator('.top').click();
    lastPost = null;
    // The click's reload first rewrites the address in place (a same-document
    // navigation); the figure ends at the reloaded page's load event.
    await Promise.all([page.waitForEvent('load'), card.locator('.wf-btn-done').click()]);
    dashboard.push(figures(await page.evaluate(navigationFigures), lastPost));
    await page.evaluate(() => sessionStorage.removeItem('clickedAt'));
  }
  const staticPage = [];
  await page.goto(staticUrl, { waitUntil: 'load' });
  for (let i = 0; i < rounds; i++) {
    await Promise.all([
      page.waitForNavigation({ waitUntil: 'load' }),
      page.evaluate(() => {
        sessionStorage.setItem('reloadedAt', String(performance.timeOrigin + performance.now()));
        location.reload();
      }),
    ]);
    staticPage.push(figures(await page.evaluate(navigationFigures), null));
  }
  console.log(JSON.stringify({ dashboard, static: staticPage }));
} finally {
  await browser.close();
}
