// The program's windows as a desktop with a window manager (openbox on a private Xvfb) lists and
// shows them: the browser's windows behind the views are the main window the user sees.
import { describe, test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { tempDir } from './harness.mjs';
import { instanceToken, postPath, programEnv, runAttached, runToExit, spawnProgram, startApp, userFolders, waitFor } from './app_harness.mjs';
import { askWindow, listWindows, managedClients, placeOf, shownPlaces, watchShownWindows, withXScreen, xprop } from './x_screen.mjs';

// A browser start on a busy two-core machine can take many seconds; only a hang should fail.
const START_DEADLINE = 90000;

const work = tempDir('quelto-app-desktop-');
after(() => fs.rmSync(work, { recursive: true, force: true }));

const logged = (app, text) => waitFor(() => app.output.stderr.includes(text), { what: text, timeout: START_DEADLINE });

function runOn(name, text, env, config) {
  const file = path.join(work, name);
  fs.writeFileSync(file, text);
  return runAttached(file, { env, config });
}

const xvfb = fs.existsSync('/usr/bin/Xvfb');
const wmctrl = xvfb && ['/usr/bin/openbox', '/usr/bin/wmctrl'].every((tool) => fs.existsSync(tool));

// Gives the windows a few seconds to reach the places the test then asserts.
const settled = (display, places) => waitFor(() => JSON.stringify(shownPlaces(display).sort()) === JSON.stringify(places),
  { what: 'the windows in place', timeout: 5000 }).catch(() => {});

describe('the program\'s windows on a desktop', { concurrency: 1 }, () => {
  const xdotool = xvfb && fs.existsSync('/usr/bin/xdotool');
  test('on an X screen: the start shows no window but the main one, where it belongs', { skip: !xdotool && 'Xvfb or xdotool missing' },
    async () => {
      await withXScreen(async (screen, keep) => {
        const watch = keep(watchShownWindows(screen.display));
        const run = keep(await runOn('start.md', '# Started\n', { DISPLAY: screen.display }));
        await run.page.waitForSelector('h1', { timeout: START_DEADLINE });
        await new Promise((resolve) => setTimeout(resolve, 500));
        // Windows parked off the screen are not seen; the main window has the default size, centred on
        // the screen's one monitor of 1280 x 800.
        const onScreen = (place) => {
          const [width, height, x, y] = place.split(/x|\+/).map(Number);
          return x + width > 0 && y + height > 0 && x < 1280 && y < 800;
        };
        assert.deepEqual((await watch.stop()).filter(onScreen), ['1200x800+40+0']);
      });
    });

  test('on an X screen: a second window of its own opens beside the first, not over it; the welcome window is centred',
    { skip: !xdotool && 'Xvfb or xdotool missing' }, async () => {
      await withXScreen(async (screen, keep) => {
        const folders = keep(userFolders({ config: { ui: { tabs_enabled: false } } }), () => folders.remove());
        const apps = [];
        keep(apps, () => Promise.all(apps.map((app) => app.stop())));
        for (const name of ['first', 'second']) {
          const file = path.join(work, `${name}-window.md`);
          fs.writeFileSync(file, `# The ${name} window\n`);
          apps.push(await startApp(file, { folders, platform: 'linux', env: { DISPLAY: screen.display } }));
          await waitFor(() => shownPlaces(screen.display).length === apps.length, { what: `the ${name} window`, timeout: START_DEADLINE });
        }
        // The default size centred on the screen's one monitor of 1280 x 800, then one step down and
        // right of it, which would leave the monitor: its corner. On a loaded machine a new window may
        // be seen for a moment before it is placed.
        await settled(screen.display, ['1200x800+0+0', '1200x800+40+0']);
        assert.deepEqual(shownPlaces(screen.display).sort(), ['1200x800+0+0', '1200x800+40+0']);
        await Promise.all(apps.map((app) => app.stop()));
        apps.length = 0;
        // Without a document (and without tabs) the welcome window opens, centred on the same monitor.
        const welcome = spawnProgram(process.env.QUELTO_BINARY, [],
          programEnv(folders, { QUELTO_PLATFORM: 'linux', DISPLAY: screen.display }));
        apps.push({ stop: async () => { welcome.child.kill('SIGKILL'); await welcome.exited; } });
        await waitFor(() => shownPlaces(screen.display).length === 1, { what: 'the welcome window', timeout: START_DEADLINE });
        await settled(screen.display, ['960x700+160+50']);
        assert.deepEqual(shownPlaces(screen.display), ['960x700+160+50']);
      });
    });

  test('on an X screen with openbox: only the shown window is listed; minimised by the page and restored by the task bar or another start, it is back in place',
    { skip: !wmctrl && 'Xvfb, openbox or wmctrl missing' }, async () => {
      await withXScreen(async (screen, keep) => {
        const run = keep(await runOn('minimise.md', '# Minimise me\n', { DISPLAY: screen.display }, { ui: { tabs_enabled: true } }));
        await run.page.waitForFunction(() => typeof window.__mdTitlebarSetFullscreen === 'function', null,
          { timeout: START_DEADLINE });
        // A second tab: its page's window and the first one's stay hidden, with the browser's own.
        const token = instanceToken(run.folders, run.app);
        const post = (route, document) => postPath(run.app, token, route, document);
        const second = path.join(work, 'minimise-second.md');
        fs.writeFileSync(second, '# Second\n');
        assert.equal((await post('/_tabs/open', second)).status, 200);
        await logged(run.app, '交接完成（painted）→ tab 2');
        // What the task bar, the pager and Alt-Tab list: the window manager's clients without the skip hints.
        const listed = () => managedClients(screen.display).filter((id) => !/SKIP_TASKBAR/.test(xprop(screen.display, id, '_NET_WM_STATE')));
        const named = (id) => askWindow(screen.display, 'xprop', ['-id', id, '_NET_WM_NAME']) ?? '';
        // A window per tab and none of the browser's helpers (the window that opens the others): the
        // window manager's list (wmctrl -l) names the two documents alone.
        await waitFor(() => managedClients(screen.display).length === 2 && listed().length === 1,
          { what: 'one listed window of two', timeout: START_DEADLINE });
        const windowList = listWindows(screen.display, 'wmctrl', ['-l']);
        assert.deepEqual(windowList.trim().split('\n').map((line) => line.split(/\s+/).slice(3).join(' ')).sort(),
          [`${run.file} - quelto`, `${second} - quelto`].sort(), windowList);
        const [shown] = listed();
        assert.ok(named(shown).includes('minimise-second.md - quelto'), named(shown));
        const placed = placeOf(screen.display, shown);
        const shownPage = await waitFor(() => run.browser.contexts().flatMap((c) => c.pages())
          .find((p) => new URL(p.url()).searchParams.get('tab') === '2'), { what: 'the second tab page', timeout: START_DEADLINE });
        // One title bar: the window manager's frame carries the title and the window buttons, the
        // page's bar none of them.
        assert.deepEqual(await shownPage.evaluate(() => ['#__md_tb_title', '#__md_tb_min', '#__md_tb_max', '#__md_tb_close']
          .filter((selector) => document.querySelector(selector)?.offsetParent)), []);
        // Each switch lists the incoming tab's window alone, shows it where the main window is (a
        // window brought back from the minimized state included), and it stays there.
        const switches = (tab) => run.app.output.stderr.split(`交接完成（painted）→ tab ${tab}\n`).length - 1;
        for (const [tab, file] of [[1, run.file], [2, second], [1, run.file], [2, second]]) {
          const before = switches(tab);
          assert.equal((await post('/_tabs/activate', file)).status, 200);
          await waitFor(() => switches(tab) > before, { what: `the switch to tab ${tab}`, timeout: START_DEADLINE });
          await waitFor(() => listed().length === 1 && (tab === 2) === (listed()[0] === shown),
            { what: `tab ${tab}'s window listed alone`, timeout: START_DEADLINE });
          const [incoming] = listed();
          const where = () => JSON.stringify(placeOf(screen.display, incoming));
          await waitFor(() => where() === JSON.stringify(placed), { what: `tab ${tab}'s window in place: ${where()}`, timeout: 5000 });
          await new Promise((resolve) => setTimeout(resolve, 1000));
          assert.equal(where(), JSON.stringify(placed), `tab ${tab}'s window stays in place`);
        }
        const minimised = () => /_NET_WM_STATE_HIDDEN/.test(xprop(screen.display, shown, '_NET_WM_STATE'));
        const minimiseByThePage = async () => {
          await shownPage.evaluate(() => window.ipc.postMessage('titlebar:min'));
          await waitFor(minimised, { what: 'the window minimised', timeout: START_DEADLINE });
          assert.deepEqual(listed(), [shown], 'a minimised window stays in the task bar');
        };
        const backInPlace = async (route) => {
          await waitFor(() => !minimised(), { what: `the window restored by ${route}`, timeout: START_DEADLINE });
          await waitFor(() => JSON.stringify(placeOf(screen.display, shown)) === JSON.stringify(placed),
            { what: `the window back in place after ${route}: ${JSON.stringify(placeOf(screen.display, shown))}`, timeout: 5000 });
        };
        await minimiseByThePage();
        execFileSync('wmctrl', ['-i', '-a', shown], { env: { ...process.env, DISPLAY: screen.display } });
        await backInPlace('the task bar');
        await minimiseByThePage();
        const again = await runToExit([], { folders: run.folders, env: { DISPLAY: screen.display } });
        assert.equal(again.code, 0, again.stderr);
        await backInPlace('another start');
        // Minimised through the window manager, it takes the hidden tab's window, which stands under it,
        // along; the task bar brings it back in place.
        const onScreen = { env: { ...process.env, DISPLAY: screen.display } };
        execFileSync('xdotool', ['windowminimize', shown], onScreen);
        await waitFor(() => shownPlaces(screen.display).length === 0, { what: 'no window of the program shown', timeout: START_DEADLINE });
        execFileSync('wmctrl', ['-i', '-a', shown], onScreen);
        await backInPlace('the task bar');
        // Switching back lists the first tab's window alone.
        assert.equal((await post('/_tabs/activate', run.file)).status, 200);
        await waitFor(() => listed().length === 1 && listed()[0] !== shown, { what: 'the first tab\'s window listed alone',
          timeout: START_DEADLINE });
      }, { openbox: true });
    });
});
