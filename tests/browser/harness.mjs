// Test harness: starts the real console server on a free port with every
// PAPYRN_ path in a fresh temporary directory, optionally filled by the sample
// tool, and opens Debian's Chromium (found on PATH) through playwright-core.
import { spawn, spawnSync, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync, chmodSync, mkdirSync, existsSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
export const BIN_DIR = process.env.DASHBOARD_BIN_DIR || resolve(here, '../../build/bin');

export function findChromium() {
  if (process.env.CHROMIUM_PATH) return process.env.CHROMIUM_PATH;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    const r = spawnSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' });
    if (r.status === 0 && r.stdout.trim()) return r.stdout.trim();
  }
  throw new Error('chromium not found on PATH (set CHROMIUM_PATH)');
}

export async function freePort() {
  return new Promise((ok, fail) => {
    const s = createServer();
    s.unref();
    s.on('error', fail);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => ok(port));
    });
  });
}

// The environment that points every state file of the server into `dir`.
export function stateEnv(dir, port, extra = {}) {
  return {
    ...process.env,
    PAPYRN_DASHBOARD_PORT: String(port),
    PAPYRN_DASHBOARD_DB: join(dir, 'dashboard.db'),
    PAPYRN_DASHBOARD_HTML: join(dir, 'dashboard.html'),
    PAPYRN_FEEDBACK_CSV: join(dir, 'feedback.csv'),
    PAPYRN_CARD_STATUS_CSV: join(dir, 'card_status.csv'),
    PAPYRN_CARD_ASSIGNMENT_CSV: join(dir, 'card_assignment.csv'),
    PAPYRN_GROUP_LINKS_CSV: join(dir, 'group_links.csv'),
    PAPYRN_CARD_DEADLINES_CSV: join(dir, 'card_deadlines.csv'),
    PAPYRN_SCHEDULE_CSV: join(dir, 'schedule.csv'),
    PAPYRN_CHAT_SETTINGS_FILE: join(dir, 'chat_settings.json'),
    PAPYRN_CHAT_HISTORY_FILE: join(dir, 'chat_history.json'),
    // A fake desktop opener first on PATH, so nothing real is ever opened.
    PATH: `${join(dir, 'bin')}:${process.env.PATH}`,
    ...extra,
  };
}

async function waitForServer(url, child) {
  for (let i = 0; i < 200; i++) {
    if (child.exitCode !== null) throw new Error(`server exited with ${child.exitCode}`);
    try {
      const r = await fetch(url + 'api/status');
      if (r.ok) return;
    } catch {}
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('server did not start');
}

// Starts a dashboard: { url, dir, env, port, halt(), resume(), stop() }. `sample`
// is the number of sample documents to write first (0 for an empty database).
// halt() ends the server and keeps its state, as when the watcher that serves
// the page is closed; resume() starts it again on the same port.
export async function startDashboard({ sample = 40, env = {} } = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'dashboard-browser-'));
  mkdirSync(join(dir, 'bin'));
  writeFileSync(join(dir, 'bin', 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${join(dir, 'opened.log')}'\n`);
  chmodSync(join(dir, 'bin', 'xdg-open'), 0o755);
  const port = await freePort();
  const fullEnv = stateEnv(dir, port, env);
  if (sample > 0) {
    execFileSync(join(BIN_DIR, 'papyrn-dashboard-sample'), ['--count', String(sample)], { env: fullEnv, stdio: 'ignore' });
  }
  const url = `http://127.0.0.1:${port}/`;
  let child = null;
  const start = async () => {
    child = spawn(join(BIN_DIR, 'papyrn-dashboard-server'), [], { env: fullEnv, stdio: ['ignore', 'ignore', 'inherit'] });
    await waitForServer(url, child);
  };
  const halt = async () => {
    if (!child || child.exitCode !== null || child.signalCode !== null) return;
    const exited = new Promise((r) => child.once('exit', r));
    child.kill('SIGINT');
    await exited;
  };
  await start();
  return {
    url,
    dir,
    port,
    env: fullEnv,
    halt,
    resume: start,
    async stop() {
      await halt();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

export async function launchBrowser() {
  return chromium.launch({
    executablePath: findChromium(),
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
}

export { existsSync };
