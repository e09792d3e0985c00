// Drives the e2e test server (one document tab on a loopback port) and headless Chromium for the
// browser tests. The server executable is named by QUELTO_E2E_SERVER.
import { spawn } from 'node:child_process';
import { after, before } from 'node:test';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const requireFromUi = createRequire(path.join(here, '..', '..', 'ui', 'package.json'));
const { chromium } = requireFromUi('playwright-core');

// The maker's services at a loopback port where nothing listens: a test never leaves the machine,
// and the program's update, tools and feedback requests fail at once.
export const OFFLINE_SERVICES = {
  QUELTO_SITE_URL: 'http://127.0.0.1:9',
  QUELTO_RELEASES_URL: 'http://127.0.0.1:9/releases/download',
  QUELTO_FEEDBACK_URL: 'http://127.0.0.1:9/feedback/device'
};

export const artifactsDir = process.env.QUELTO_E2E_ARTIFACTS || path.join(here, '..', '..', 'build', 'e2e-artifacts');

const CHROMIUM_FLAGS = [
  '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync'
];

// A temporary folder removed when the run ends.
export function tempDir(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// Starts the server on a Markdown file; resolves to { port, token, tab, origin, home, command, sendEvent,
// stop }; `home` holds the per-user folders (config.json under roaming/quelto). A home passed in is
// used and kept after stop, for a second start over the same per-user state; `env` adds to or
// overrides the server's environment. Each command line of the server is answered by one JSON line,
// in order.
export async function startServer(markdownPath, { home: keptHome, env = {} } = {}) {
  const executable = process.env.QUELTO_E2E_SERVER;
  if (!executable) throw new Error('QUELTO_E2E_SERVER names no server executable');
  const home = keptHome || tempDir('quelto-e2e-home-');
  const child = spawn(executable, [markdownPath], {
    stdio: ['pipe', 'pipe', 'inherit'],
    env: {
      ...process.env,
      APPDATA: path.join(home, 'roaming'),
      LOCALAPPDATA: path.join(home, 'local'),
      USERPROFILE: home,
      LANG: 'en_US.UTF-8',
      LC_ALL: 'en_US.UTF-8',
      QUELTO_PLATFORM: 'fake',
      QUELTO_PLATFORM_JOURNAL: path.join(home, 'journal.jsonl'),
      ...OFFLINE_SERVICES,
      ...env
    }
  });
  const waiting = [];
  const ended = new Promise((resolve) => child.once('exit', resolve));
  readline.createInterface({ input: child.stdout }).on('line', (line) => {
    const next = waiting.shift();
    if (next) next(JSON.parse(line));
  });
  const nextLine = () => new Promise((resolve, reject) => {
    waiting.push(resolve);
    ended.then((code) => reject(new Error('the test server ended with ' + code)));
  });
  const { port, token, tab } = await nextLine();

  async function command(text) {
    const answer = nextLine();
    child.stdin.write(text + '\n');
    const result = await answer;
    if (result.ok === false) throw new Error(`${text}: ${result.error}`);
    return result;
  }

  return {
    port,
    token,
    tab,
    origin: `http://127.0.0.1:${port}`,
    home,
    command,
    sendEvent: (text, toTab = tab) => command(`event ${toTab} ${text}`),
    async stop() {
      child.stdin.end();
      await ended;
      if (!keptHome) fs.rmSync(home, { recursive: true, force: true });
    }
  };
}

// How long a page action or wait may take before it counts as a hang: with every core of a two-core
// machine taken by other tests, a page's first load alone can take longer than playwright's 30 s.
export const PAGE_DEADLINE = 90000;

export async function launchBrowser({ args = [] } = {}) {
  const profile = tempDir('quelto-e2e-chromium-');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [...CHROMIUM_FLAGS, ...args],
    viewport: { width: 1100, height: 760 },
    timeout: PAGE_DEADLINE
  });
  context.setDefaultTimeout(PAGE_DEADLINE);
  return {
    context,
    async close() {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    }
  };
}

// A page of the tab as the host shows it: the access cookie set before the first navigation and
// window.ipc in place before any page script, recording every message posted to it; `storage`:
// local-storage entries the page finds from its start (the reader's stored choices).
export async function openTabPage(context, server, { theme, tab = server.tab, storage = {} } = {}) {
  await context.addCookies([{
    name: 'quelto_token', value: server.token, domain: '127.0.0.1', path: '/', httpOnly: true, sameSite: 'Strict'
  }]);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.addInitScript(({ theme: wanted, storage: stored }) => {
    window.__ipcMessages = [];
    window.ipc = { postMessage: (text) => window.__ipcMessages.push(String(text)) };
    if (wanted) localStorage.setItem('quelto-theme', wanted);
    for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
  }, { theme, storage });
  await page.goto(`${server.origin}/?tab=${tab}`);
  return { page, errors };
}

// Runs the action and resolves to the kind of the in-place refresh it caused ("document" or "blocks").
export async function refreshedBy(page, action) {
  await page.evaluate(() => {
    window.__refreshed = new Promise((resolve) =>
      window.addEventListener('md-content-updated', (event) => resolve(event.detail), { once: true }));
  });
  await action();
  return page.evaluate(() => window.__refreshed);
}

// Waits until the page's scroll has come to rest: the same offset over a quarter of a second, looked
// at every 50 ms (a smooth scroll moves it every frame), however long the animation takes on a
// loaded machine. Timers, not frames: a window the screen does not show draws no frames.
export function scrollAtRest(page) {
  return page.evaluate(() => new Promise((resolve) => {
    let last = window.scrollY;
    let still = 0;
    const look = setInterval(() => {
      if (window.scrollY !== last) [last, still] = [window.scrollY, 0];
      else if (++still >= 5) {
        clearInterval(look);
        resolve();
      }
    }, 50);
  }));
}

// A loopback server of another origin that records the headers of every request it gets.
export async function startRecorder() {
  const requests = [];
  const server = http.createServer((request, response) => {
    requests.push({ method: request.method, headers: request.headers });
    response.writeHead(200, { 'access-control-allow-origin': '*', 'content-type': 'text/plain' });
    response.end('ok');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    requests,
    close: () => new Promise((resolve) => server.close(resolve))
  };
}

// The setting of one test file: a document written to a temporary folder, the server on it and a
// browser, started before the first test and ended after the last. The fields fill in at start.
export function documentFixture(fileName, text) {
  const fixture = {};
  before(async () => {
    fixture.workDir = tempDir('quelto-e2e-doc-');
    fixture.documentPath = path.join(fixture.workDir, fileName);
    fs.writeFileSync(fixture.documentPath, text);
    fs.mkdirSync(artifactsDir, { recursive: true });
    fixture.server = await startServer(fixture.documentPath);
    fixture.browser = await launchBrowser();
  });
  after(async () => {
    if (fixture.browser) await fixture.browser.close();
    if (fixture.server) await fixture.server.stop();
    fs.rmSync(fixture.workDir, { recursive: true, force: true });
  });
  return fixture;
}
