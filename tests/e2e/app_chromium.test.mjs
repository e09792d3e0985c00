// The real program with its real web view, Debian's chromium: headless when there is no display, and
// as the one window on an X screen (Xvfb). Tests attach to its browser through QUELTO_DEBUG_PORT.
import { describe, test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { artifactsDir, tempDir } from './harness.mjs';
import { attachToApp, freePort, startApp, userFolders, waitFor } from './app_harness.mjs';
import { captureScreen } from './xwd_png.mjs';

// A browser start on a busy two-core machine can take many seconds; only a hang should fail.
const START_DEADLINE = 90000;

const work = tempDir('quelto-app-chromium-');
after(() => fs.rmSync(work, { recursive: true, force: true }));

// The app's own page of its first tab, reached through the browser's debugging port.

// Resolves once the run's stderr holds the text.
const logged = (app, text) => waitFor(() => app.output.stderr.includes(text), { what: text, timeout: START_DEADLINE });

async function runOn(name, text, env, config) {
  const file = path.join(work, name);
  fs.writeFileSync(file, text);
  const folders = userFolders({ config });
  const debugPort = await freePort();
  const app = await startApp(file, { folders, platform: 'linux', env: { QUELTO_DEBUG_PORT: String(debugPort), ...env } });
  const attached = await attachToApp(app, debugPort);
  return {
    file, app, folders, ...attached,
    async end() {
      await attached.browser.close().catch(() => {});
      await app.stop();
      folders.remove();
    }
  };
}

describe('the program with its chromium web view', { concurrency: 1 }, () => {
  test('headless: the document shows, the page reports natively, follows an edit on disk, closing ends', async () => {
    const run = await runOn('headless.md', '# First heading\n\nBody text.\n', {});
    try {
      await run.page.waitForSelector('h1', { timeout: START_DEADLINE });
      assert.equal(await run.page.textContent('h1'), 'First heading');
      await logged(run.app, '[tab] tab-parsed 到达 tab 1');
      await logged(run.app, '[tab] TabReady 到达 tab 1');
      // The file watcher follows the document on disk.
      fs.writeFileSync(run.file, '# Edited heading\n\nBody text.\n');
      await run.page.waitForFunction(() => document.querySelector('h1')?.textContent === 'Edited heading', null,
        { timeout: START_DEADLINE });
      // The browser's window is the program's window: when it closes, the program ends.
      const cdp = await run.browser.newBrowserCDPSession();
      await cdp.send('Browser.close').catch(() => {});
      assert.deepEqual(await run.app.exited, { code: 0, signal: null });
    } finally {
      await run.end();
    }
  });

  const xvfb = ['/usr/bin/Xvfb', '/usr/bin/xwd'].every((tool) => fs.existsSync(tool));
  test('on an X screen: one window with the document, no browser chrome, following the user\'s changes', { skip: !xvfb && 'Xvfb or xwd missing' },
    async () => {
      const screen = await startXScreen();
      let run;
      try {
        run = await runOn('screen.md', '# Heading on the screen\n\nBody text.\n',
          { DISPLAY: screen.display, QUELTO_FAKE_MONITORS: '1280x800+0+0' });
        await run.page.waitForSelector('h1', { timeout: START_DEADLINE });
        assert.equal(await run.page.textContent('h1'), 'Heading on the screen');
        const chrome = await run.page.evaluate(() => window.outerHeight - window.innerHeight);
        assert.ok(chrome < 8, `browser chrome of ${chrome} px above the page`);
        // Hidden views are parked off screen; what the user sees is one browser window.
        const shown = execFileSync('xwininfo', ['-root', '-tree', '-display', screen.display], { encoding: 'utf8' })
          .split('\n').filter((line) => line.includes('"Chromium-browser"') && !line.includes('+-'));
        // The user's changes of the window, into full screen and back, reach the program, which tells the
        // page's title bar (once its script has run: the heading shows before the page's scripts do).
        await run.page.waitForFunction(() => typeof window.__mdTitlebarSetFullscreen === 'function', null,
          { timeout: START_DEADLINE });
        const cdp = await run.page.context().newCDPSession(run.page);
        const { windowId } = await cdp.send('Browser.getWindowForTarget');
        await cdp.send('Browser.setWindowBounds', { windowId, bounds: { windowState: 'fullscreen' } });
        await run.page.waitForFunction(() => document.documentElement.classList.contains('__md_fullscreen'), null,
          { timeout: START_DEADLINE });
        await cdp.send('Browser.setWindowBounds', { windowId, bounds: { windowState: 'normal' } });
        await run.page.waitForFunction(() => !document.documentElement.classList.contains('__md_fullscreen'), null,
          { timeout: START_DEADLINE });
        // The desktop gets the program's icon for the browser's windows (not the pages' favicons), and
        // is asked to keep them on top while the title bar's pin is on.
        const windows = () => browserWindows(screen.display);
        const property = (name) => windows().map((id) => xprop(screen.display, id, name));
        await waitFor(() => windows().length > 1 && property('_NET_WM_ICON').every((icon) => icon.includes('= 256x256')),
          { what: 'the program\'s icon', timeout: START_DEADLINE });
        const onTop = () => property('_NET_WM_STATE').map((state) => state.includes('_NET_WM_STATE_ABOVE'));
        assert.ok(onTop().every((above) => !above));
        await run.page.evaluate(() => window.ipc.postMessage('titlebar:pin'));
        await waitFor(() => onTop().every(Boolean), { what: 'windows kept on top', timeout: START_DEADLINE });
        await run.page.evaluate(() => window.ipc.postMessage('titlebar:pin'));
        await waitFor(() => onTop().every((above) => !above), { what: 'windows no longer on top', timeout: START_DEADLINE });
        fs.mkdirSync(artifactsDir, { recursive: true });
        const shot = captureScreen(screen.display, path.join(artifactsDir, 'app-on-x-screen.png'));
        assert.equal(shot.width, 1280);
        assert.ok(shot.distinctColours > 4, 'the screen shows more than a blank window');
        assert.equal(shown.length, 1, shown.join('\n'));
      } finally {
        if (run) await run.end();
        screen.stop();
      }
    });

  test('on an X screen: placed on its monitor; a resize reaches the hidden tab\'s page, which keeps it when shown',
    { skip: !xvfb && 'Xvfb or xwd missing' }, async () => {
      const screen = await startXScreen();
      let run;
      try {
        run = await runOn('first.md', '# First tab\n', { DISPLAY: screen.display }, { ui: { tabs_enabled: true } });
        // A first start centres the default size on the X screen's one monitor of 1280 x 800.
        const firstCdp = await run.page.context().newCDPSession(run.page);
        const placed = await firstCdp.send('Browser.getWindowForTarget');
        assert.deepEqual(placed.bounds, { left: 40, top: 0, width: 1200, height: 800, windowState: 'normal' });
        const second = path.join(work, 'second.md');
        fs.writeFileSync(second, '# Second tab\n');
        // With a display no address with the token is printed: the instance record holds it.
        const record = path.join(run.folders.local, 'quelto', 'live', `${run.app.port}.json`);
        const { token } = JSON.parse(fs.readFileSync(record, 'utf8'));
        const post = (route, document) => fetch(run.app.origin + route, {
          method: 'POST',
          headers: { 'content-type': 'application/json', 'x-quelto-token': token },
          body: JSON.stringify({ path: document })
        });
        assert.equal((await post('/_tabs/open', second)).status, 200);
        await logged(run.app, '交接完成（painted）→ tab 2');
        const hidden = run.page;
        const shown = await waitFor(() => run.browser.contexts().flatMap((c) => c.pages())
          .find((p) => new URL(p.url()).searchParams.get('tab') === '2'), { what: 'the second tab page', timeout: START_DEADLINE });
        await hidden.evaluate(() => {
          window.__sizes = [];
          addEventListener('resize', () => window.__sizes.push(`${innerWidth}x${innerHeight}`));
        });
        // The user resizes the window, which is the shown tab's browser window.
        const cdp = await shown.context().newCDPSession(shown);
        const { windowId } = await cdp.send('Browser.getWindowForTarget');
        await cdp.send('Browser.setWindowBounds', { windowId, bounds: { windowState: 'normal', width: 1000, height: 640 } });
        const size = await (await shown.waitForFunction(() => innerWidth === 1000 && `${innerWidth}x${innerHeight}`, null,
          { timeout: START_DEADLINE })).jsonValue();
        // Asked while still hidden, the first tab's page has the new size and heard of it.
        await hidden.waitForFunction((wanted) => window.__sizes.at(-1) === wanted && `${innerWidth}x${innerHeight}` === wanted,
          size, { timeout: START_DEADLINE });
        assert.equal(await hidden.evaluate(() => document.querySelector('h1').textContent), 'First tab');
        const listed = await fetch(run.app.origin + '/_tabs', { headers: { 'x-quelto-token': token } });
        assert.equal((await listed.json()).active, 2, 'the first tab is still hidden');
        // Shown again, the page keeps the size: now its window's own.
        assert.equal((await post('/_tabs/activate', run.file)).status, 200);
        await logged(run.app, '交接完成（painted）→ tab 1');
        const back = await firstCdp.send('Browser.getWindowForTarget');
        assert.deepEqual([back.bounds.windowState, back.bounds.width, back.bounds.height], ['normal', 1000, 640]);
        await hidden.waitForFunction((wanted) => `${innerWidth}x${innerHeight}` === wanted, size, { timeout: START_DEADLINE });
      } catch (error) {
        if (run) error.message += `\n--- quelto stderr ---\n${run.app.output.stderr.slice(-4000)}`;
        throw error;
      } finally {
        if (run) await run.end();
        screen.stop();
      }
    });

  test('on an X screen: the X server going away ends the program as closing its window does', { skip: !xvfb && 'Xvfb or xwd missing' },
    async () => {
      const screen = await startXScreen();
      let run;
      try {
        run = await runOn('desktop.md', '# On the desktop\n', { DISPLAY: screen.display }, { ui: { tabs_enabled: true } });
        await run.page.waitForSelector('h1', { timeout: START_DEADLINE });
        const session = path.join(run.folders.roaming, 'quelto', 'session.json');
        const before = fs.readFileSync(session, 'utf8');
        screen.stop();
        // The timer must not keep the test process alive once the program has ended.
        const ended = await Promise.race([run.app.exited,
          new Promise((resolve) => setTimeout(() => resolve('still running'), START_DEADLINE).unref())]);
        assert.deepEqual(ended, { code: 0, signal: null }, run.app.output.stderr.slice(-4000));
        // The close path ran: the window's placement was saved, and the session is whole.
        const config = JSON.parse(fs.readFileSync(run.folders.configFile, 'utf8'));
        assert.equal(config.window_maximized, false);
        assert.ok(config.window_width > 0 && config.window_height > 0, JSON.stringify(config));
        assert.equal(fs.readFileSync(session, 'utf8'), before);
        assert.deepEqual(JSON.parse(before).tabs.map((tab) => tab.path), [run.file]);
      } finally {
        if (run) await run.end();
        screen.stop();
      }
    });

  const pdfTools = xvfb && ['/usr/bin/pdftotext', '/usr/bin/pdftohtml'].every((tool) => fs.existsSync(tool));
  test('"export-pdf" writes the shown document to the file chosen in the save dialog, with its outline', { skip: !pdfTools && 'Xvfb or poppler-utils missing' },
    async () => {
      // The save dialog is zenity on a desktop: a stand-in answers with the target and keeps its arguments.
      const bin = path.join(work, 'bin');
      const target = path.join(work, 'chosen.pdf');
      fs.mkdirSync(bin, { recursive: true });
      fs.writeFileSync(path.join(bin, 'zenity'),
        `#!/bin/sh\nprintf '%s\\n' "$@" > '${path.join(work, 'zenity-arguments')}'\necho '${target}'\n`, { mode: 0o755 });
      const screen = await startXScreen();
      let run;
      try {
        run = await runOn('report.md', '# Outline Heading\n\nBody text.\n\n## Second Part\n\nMore text.\n',
          { DISPLAY: screen.display, QUELTO_FAKE_MONITORS: '1280x800+0+0', PATH: `${bin}:${process.env.PATH}` });
        await run.page.waitForSelector('h2', { timeout: START_DEADLINE });
        await run.page.evaluate(() => {
          window.__mdExportPdfDone = (ok, path, error) => { window.__pdfOutcome = { ok, path, error }; };
          window.ipc.postMessage('export-pdf:#ffffff');
        });
        const outcome = await run.page.waitForFunction(() => window.__pdfOutcome, null, { timeout: START_DEADLINE });
        assert.deepEqual(await outcome.jsonValue(), { ok: true, path: target, error: '' });
        const asked = fs.readFileSync(path.join(work, 'zenity-arguments'), 'utf8').split('\n');
        assert.ok(asked.includes('--save') && asked.includes(`--filename=${path.join(work, 'report.pdf')}`), asked.join(' '));
        const text = execFileSync('pdftotext', [target, '-'], { encoding: 'utf8' });
        assert.match(text, /Outline Heading[\s\S]*Second Part/);
        const outline = execFileSync('pdftohtml', ['-xml', '-stdout', '-i', target], { encoding: 'utf8' });
        assert.match(outline, /<outline>[\s\S]*Outline Heading[\s\S]*Second Part[\s\S]*<\/outline>/);
        // The outline came from the first stage: nothing fell back.
        assert.ok(!/降级/.test(run.app.output.stderr), run.app.output.stderr);
      } finally {
        if (run) await run.end();
        screen.stop();
      }
    });
});

// The top-level windows of the browser on the X screen, by their class.
function browserWindows(display) {
  return execFileSync('xwininfo', ['-root', '-children', '-display', display], { encoding: 'utf8' })
    .split('\n').filter((line) => /"Chromium(-browser)?"\)/.test(line)).map((line) => line.trim().split(' ')[0]);
}

// A window property as xprop shows it (an icon as its first picture's size); empty for a window gone
// meanwhile.
function xprop(display, id, name) {
  try {
    return execFileSync('xprop', ['-display', display, '-id', id, '-notype', '-len', '16',
      '-f', '_NET_WM_ICON', '32c', ' = $0x$1\n', name], { encoding: 'utf8' });
  } catch {
    return '';
  }
}

// An X server of its own: Xvfb picks a free display itself and names it on the descriptor given.
async function startXScreen() {
  const server = spawn('/usr/bin/Xvfb', ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  let named = '';
  server.stdio[3].on('data', (chunk) => { named += chunk; });
  try {
    const display = ':' + await waitFor(() => /^\d+\n/.exec(named)?.[0].trim(), { what: 'the X server' });
    return { display, stop: () => server.kill() };
  } catch (error) {
    server.kill();
    throw error;
  }
}
