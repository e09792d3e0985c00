// Runs the real quelto binary (named by QUELTO_BINARY) on a document, with temporary user folders,
// and drives it as the user and its pages would: through the fake platform's control channel, or
// under headless Chromium.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { OFFLINE_SERVICES, tempDir } from './harness.mjs';

const { chromium } = createRequire(path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'ui', 'package.json'))(
  'playwright-core');

// Without a display the address carries the access token (the plain one would be refused).
const BANNER_ADDRESS = /(http:\/\/127\.0\.0\.1:(\d+))(?:\/\?token=([0-9a-f]{64}))?\n\n/;

// Resolves to the first true value of `check`. The time-out is for a hang: with every core of a
// two-core machine taken by other tests, a start or a page can take many seconds.
export function waitFor(check, { timeout = 90000, what = 'a condition' } = {}) {
  const start = Date.now();
  return new Promise((resolve, reject) => {
    const look = async () => {
      try {
        const value = await check();
        if (value) return resolve(value);
      } catch (error) {
        return reject(error);
      }
      if (Date.now() - start > timeout) return reject(new Error(`timed out waiting for ${what}`));
      setTimeout(look, 25);
    };
    look();
  });
}

// A browser that was just ended may still write its profile for a moment: each try lists the tree
// anew, which a retry of rmSync alone does not.
function removeTree(folder) {
  for (let attempt = 0; ; attempt++) {
    try {
      return fs.rmSync(folder, { recursive: true, force: true });
    } catch (error) {
      if (attempt === 50) throw error;
      Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 100);
    }
  }
}

// The user folders of one or more runs: config.json is written when `config` is given.
export function userFolders({ config } = {}) {
  const home = tempDir('quelto-app-home-');
  const folders = {
    home,
    roaming: path.join(home, 'roaming'),
    local: path.join(home, 'local'),
    mutexes: path.join(home, 'mutex'),
    configFile: path.join(home, 'roaming', 'quelto', 'config.json'),
    webviewBase: path.join(home, 'local', 'quelto', 'WebView2'),
    remove: () => removeTree(home)
  };
  fs.mkdirSync(folders.mutexes, { recursive: true, mode: 0o700 });
  if (config) {
    fs.mkdirSync(path.dirname(folders.configFile), { recursive: true });
    fs.writeFileSync(folders.configFile, JSON.stringify(config));
  }
  return folders;
}

// The environment of a run in the user folders, in English; without a display unless `env` names one.
export function programEnv(folders, env) {
  const childEnv = {
    ...process.env,
    APPDATA: folders.roaming,
    LOCALAPPDATA: folders.local,
    USERPROFILE: folders.home,
    LANG: 'en_US.UTF-8',
    LC_ALL: 'en_US.UTF-8',
    QUELTO_PLATFORM_MUTEX_DIR: folders.mutexes,
    ...OFFLINE_SERVICES,
    ...env
  };
  if (!('DISPLAY' in env)) delete childEnv.DISPLAY;
  return childEnv;
}

// Runs the program, collecting its output; `ended()` is its exit once it has ended, else null.
export function spawnProgram(binary, args, env) {
  const child = spawn(binary, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  const output = { stdout: '', stderr: '' };
  child.stdout.on('data', (chunk) => { output.stdout += chunk; });
  child.stderr.on('data', (chunk) => { output.stderr += chunk; });
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  let ended = null;
  exited.then((result) => { ended = result; });
  return { child, output, exited, ended: () => ended };
}

// One run's files under the platform layer: its environment, journal and control channel.
function platformRun(folders, { env = {}, platform = 'fake' } = {}) {
  const folder = tempDir('quelto-app-run-');
  const journalFile = path.join(folder, 'journal.jsonl');
  const controlFile = path.join(folder, 'control');
  const childEnv = programEnv(folders, {
    PORT: '0',
    QUELTO_PLATFORM: platform,
    QUELTO_PLATFORM_JOURNAL: journalFile,
    QUELTO_PLATFORM_CONTROL: controlFile,
    ...env
  });
  // The program may be midway through appending an entry: only whole lines count.
  const journal = () => {
    if (!fs.existsSync(journalFile)) return [];
    const text = fs.readFileSync(journalFile, 'utf8');
    return text.slice(0, text.lastIndexOf('\n') + 1).split('\n').filter(Boolean).map((line) => JSON.parse(line));
  };
  return { childEnv, controlFile, journal, remove: () => fs.rmSync(folder, { recursive: true, force: true }) };
}

// Runs the program with the arguments under the fake platform until it ends by itself (a start that
// hands its request to a running instance): its exit, both output streams and its journal.
export async function runToExit(args, { folders, env = {} } = {}) {
  const run = platformRun(folders, { env });
  const { child, output, exited } = spawnProgram(process.env.QUELTO_BINARY, args, run.childEnv);
  // 'close' comes after both output streams have ended, so no late output is lost.
  await new Promise((resolve) => child.once('close', resolve));
  const { code, signal } = await exited;
  const journal = run.journal();
  run.remove();
  return { code, signal, ...output, journal };
}

// Starts the program on the document (null: a start without one); resolves once its window and first
// view exist.
export async function startApp(documentPath, { folders, env = {}, platform = 'fake' } = {}) {
  const binary = process.env.QUELTO_BINARY;
  if (!binary) throw new Error('QUELTO_BINARY names no program');
  const run = platformRun(folders, { env, platform });
  const { controlFile, journal } = run;
  const started = Date.now();
  const { child, output, exited } = spawnProgram(binary, documentPath === null ? [] : [documentPath], run.childEnv);
  let ended = null;
  exited.then((result) => { ended = result; });

  const address = await waitFor(() => {
    if (ended) throw new Error(`quelto ended (${JSON.stringify(ended)}): ${output.stderr}`);
    return BANNER_ADDRESS.exec(output.stdout);
  }, { what: 'the start banner' });
  const token = address[3] ?? null;
  if (!('DISPLAY' in env) && !token) throw new Error(`no address with the token: ${output.stdout}`);
  if (platform === 'fake') {
    await waitFor(() => fs.existsSync(controlFile) && journal().some((e) => e.service === 'web_view' && e.call === 'create'),
      { what: 'the first web view' });
  }
  return {
    child,
    output,
    origin: address[1],
    port: Number(address[2]),
    token,
    startedAt: started,
    journal,
    exited,
    // One line of the control channel: what the user or a page does.
    control: (line) => fs.appendFileSync(controlFile, line + '\n'),
    fetch: (target, init = {}) => fetch(address[1] + target, {
      ...init, headers: { 'x-quelto-token': token, ...(init.headers || {}) }
    }),
    async stop() {
      if (!ended) child.kill('SIGKILL');
      await exited;
      run.remove();
    }
  };
}

// The running program's access token, from its instance record: with a display no address with the
// token is printed.
export function instanceToken(folders, app) {
  return JSON.parse(fs.readFileSync(path.join(folders.local, 'quelto', 'live', `${app.port}.json`), 'utf8')).token;
}

// A document path posted to one of the program's tab routes, as another instance hands it over.
export function postPath(app, token, route, document) {
  return fetch(app.origin + route, {
    method: 'POST',
    headers: { 'content-type': 'application/json', 'x-quelto-token': token },
    body: JSON.stringify({ path: document })
  });
}

// Has the program's browser take a free debugging port of its own and write it to its profile
// folder: a port picked here and handed over could be taken by another program (any outgoing
// connection of the tests running beside) before the browser binds it.
export const DEBUG_PORT_ENV = { QUELTO_DEBUG_PORT: '0' };

// The browser of a run in the user folders with DEBUG_PORT_ENV, once its debugging port answers;
// `alive` throws when the run has ended.
export function connectBrowser(folders, { timeout = 90000, alive = () => {} } = {}) {
  const portFile = path.join(folders.webviewBase, 'DevToolsActivePort');
  return waitFor(async () => {
    alive();
    // The port's line is whole once the browser's path follows it.
    const port = fs.existsSync(portFile) && /^(\d+)\n/.exec(fs.readFileSync(portFile, 'utf8'))?.[1];
    return port && chromium.connectOverCDP(`http://127.0.0.1:${port}`).catch(() => null);
  }, { what: 'the debugging port', timeout });
}

// The app's own page of its first tab, reached through the browser's debugging port of a run in the
// user folders with DEBUG_PORT_ENV.
export async function attachToApp(app, folders, { timeout = 90000 } = {}) {
  try {
    const browser = await connectBrowser(folders, { timeout });
    const page = await waitFor(() => browser.contexts().flatMap((c) => c.pages()).find((p) => p.url().startsWith(app.origin)),
      { what: 'the tab page', timeout });
    // The program answers the page's dialogs itself (a page with unsaved text asking to stay when its
    // window closes); unheard, the harness would answer them too.
    page.on('dialog', () => {});
    return { browser, page };
  } catch (error) {
    // What the program said is the one clue to a start that never got this far.
    error.message += `\n--- quelto stderr ---\n${app.output.stderr.slice(-4000)}`;
    throw error;
  }
}

// The real program (with its chromium) on the document in user folders of its own, attached to
// through its debugging port; `end()` closes both and removes the folders.
export async function runAttached(file, { env = {}, config } = {}) {
  const folders = userFolders({ config });
  const app = await startApp(file, { folders, platform: 'linux', env: { ...DEBUG_PORT_ENV, ...env } });
  const attached = await attachToApp(app, folders);
  return {
    file, app, folders, ...attached,
    async end() {
      await attached.browser.close().catch(() => {});
      await app.stop();
      folders.remove();
    }
  };
}

// The browser's pages and DevTools windows, by address.
export async function pageTargets(browser) {
  const cdp = await browser.newBrowserCDPSession();
  const { targetInfos } = await cdp.send('Target.getTargets');
  await cdp.detach();
  return targetInfos.filter((info) => info.type === 'page' || info.url.startsWith('devtools://'))
    .map((info) => info.url).sort();
}

// A stand-in for zenity, the file dialog on a desktop, in a folder of its own to put first on PATH: it
// answers every dialog with `answer` and keeps the arguments of the last one (`asked()`).
export function zenityStandIn(folder, answer) {
  const bin = path.join(folder, 'zenity-bin');
  const kept = path.join(folder, 'zenity-arguments');
  fs.mkdirSync(bin, { recursive: true });
  fs.writeFileSync(path.join(bin, 'zenity'), `#!/bin/sh\nprintf '%s\\n' "$@" > '${kept}'\necho '${answer}'\n`, { mode: 0o755 });
  return { bin, asked: () => (fs.existsSync(kept) ? fs.readFileSync(kept, 'utf8').split('\n') : []) };
}
