// The real program with its real web view, Debian's chromium: headless when there is no display, and
// as the one window on an X screen (Xvfb). Tests attach to its browser through QUELTO_DEBUG_PORT.
import { describe, test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { artifactsDir, scrollAtRest, tempDir } from './harness.mjs';
import {
  instanceToken, pageTargets, postPath, runAttached, startApp, userFolders, waitFor, zenityStandIn
} from './app_harness.mjs';
import { askWindow, focusShownWindow, programWindows, shownWindow, windowLines, withXScreen, xprop } from './x_screen.mjs';
import { captureScreen } from './xwd_png.mjs';
import { EXPORT_DOCUMENT, writeExportImages } from './export_document.mjs';

// A browser start on a busy two-core machine can take many seconds; only a hang should fail.
const START_DEADLINE = 90000;

const work = tempDir('quelto-app-chromium-');
after(() => fs.rmSync(work, { recursive: true, force: true }));

// The app's own page of its first tab, reached through the browser's debugging port.

// Resolves once the run's stderr holds the text.
const logged = (app, text) => waitFor(() => app.output.stderr.includes(text), { what: text, timeout: START_DEADLINE });

// A person's click at the element's place. The program refuses the navigation a click may start in
// its own DevTools session, before the test's client sees the request go out: that client then
// waits for the navigation's end forever, so nothing here goes through its locators.
async function clickAt(page, selector) {
  const box = await page.evaluate((found) => {
    const rect = document.querySelector(found).getBoundingClientRect();
    return { x: rect.x + rect.width / 2, y: rect.y + rect.height / 2 };
  }, selector);
  await page.mouse.click(box.x, box.y);
}

function runOn(name, text, env, config) {
  const file = path.join(work, name);
  fs.writeFileSync(file, text);
  return runAttached(file, { env, config });
}

describe('the program with its chromium web view', { concurrency: 1 }, () => {
  test('headless: the document shows, the page reports natively, follows an edit on disk, says it has no file dialog, closing ends', async () => {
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
      // Without a desktop no file dialog can be shown: the export and Open File say so.
      const noDialog = 'No file dialog can be shown here: it needs a desktop with zenity installed';
      await run.page.evaluate(() => {
        window.__mdExportPdfDone = (ok, path, error) => { window.__pdfOutcome = { ok, path, error }; };
        window.ipc.postMessage('export-pdf:rgb(255,255,255)');
        window.ipc.postMessage('pick-md-file');
      });
      const outcome = await run.page.waitForFunction(() => window.__pdfOutcome, null, { timeout: START_DEADLINE });
      assert.deepEqual(await outcome.jsonValue(), { ok: false, path: '', error: noDialog });
      await run.page.waitForFunction((text) => Array.from(document.querySelectorAll('.__md_toast_error'))
        .some((toast) => toast.textContent === text), noDialog, { timeout: START_DEADLINE });
      // The browser's window is the program's window: when it closes, the program ends.
      const cdp = await run.browser.newBrowserCDPSession();
      await cdp.send('Browser.close').catch(() => {});
      assert.deepEqual(await run.app.exited, { code: 0, signal: null });
    } finally {
      await run.end();
    }
  });

  test('a document\'s refresh and form lead nowhere; only a click on a link opens the system browser', async () => {
    // Stand-ins for the outside: a web server that counts visits and an xdg-open that writes down
    // what it was asked to open.
    const visits = [];
    const outside = http.createServer((request, response) => { visits.push(request.url); response.end('<p>outside</p>'); });
    await new Promise((resolve) => outside.listen(0, '127.0.0.1', resolve));
    const site = `http://127.0.0.1:${outside.address().port}`;
    const bin = path.join(work, 'bin');
    const opened = path.join(work, 'opened.txt');
    fs.mkdirSync(bin, { recursive: true });
    fs.writeFileSync(path.join(bin, 'xdg-open'), `#!/bin/sh\necho "$1" >> '${opened}'\n`, { mode: 0o755 });
    const run = await runOn('hostile.md', [
      '# Hostile',
      '',
      `<meta http-equiv="refresh" content="0;url=${site}/refreshed">`,
      '',
      `<form action="${site}/posted" method="post"><input name="secret" value="typed"><button id="send">Send</button></form>`,
      '',
      `[a link](${site}/clicked)`,
      ''
    ].join('\n'), { PATH: `${bin}:${process.env.PATH}` });
    try {
      await run.page.waitForSelector('#send', { timeout: START_DEADLINE });
      await clickAt(run.page, '#send');
      await new Promise((resolve) => setTimeout(resolve, 1500));
      assert.deepEqual(visits, []);
      assert.ok(!fs.existsSync(opened), fs.existsSync(opened) ? fs.readFileSync(opened, 'utf8') : '');
      assert.equal(await run.page.evaluate(() => document.querySelector('h1').textContent), 'Hostile', 'the page stayed');
      await clickAt(run.page, `a[href="${site}/clicked"]`);
      await waitFor(() => fs.existsSync(opened) && fs.readFileSync(opened, 'utf8').includes('/clicked'),
        { what: 'the clicked link opened', timeout: START_DEADLINE });
      assert.equal(fs.readFileSync(opened, 'utf8'), `${site}/clicked\n`);
      assert.deepEqual(visits, []);
    } finally {
      await run.end();
      outside.close();
    }
  });

  const xvfb = ['/usr/bin/Xvfb', '/usr/bin/xwd'].every((tool) => fs.existsSync(tool));
  test('on an X screen: one window with the document, no browser chrome, following the user\'s changes', { skip: !xvfb && 'Xvfb or xwd missing' },
    async () => {
      await withXScreen(async (screen, keep) => {
        const run = keep(await runOn('screen.md', '# Heading on the screen\n\nBody text.\n',
          { DISPLAY: screen.display, QUELTO_FAKE_MONITORS: '1280x800+0+0' }));
        await run.page.waitForSelector('h1', { timeout: START_DEADLINE });
        assert.equal(await run.page.textContent('h1'), 'Heading on the screen');
        const chrome = await run.page.evaluate(() => window.outerHeight - window.innerHeight);
        assert.ok(chrome < 8, `browser chrome of ${chrome} px above the page`);
        // Hidden views are parked off screen; what the user sees is one browser window.
        const shown = windowLines(screen.display, { tree: true }).filter(shownWindow);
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
        // The window is named after the document from the start, as the desktop lists it.
        assert.ok(shown[0].includes(`"${run.file} - quelto"`), shown[0]);
        const classes = windowLines(screen.display).join('\n');
        assert.ok(!/"Chromium(-browser)?"\)/.test(classes), classes);
      });
    });

  const xdotool = xvfb && fs.existsSync('/usr/bin/xdotool');
  test('on an X screen: the browser\'s own keys open no window of it; the outline key shows the headings',
    { skip: !xdotool && 'Xvfb or xdotool missing' }, async () => {
      await withXScreen(async (screen, keep) => {
        const sections = Array.from({ length: 14 }, (_, i) => `## Section ${i + 1}\n\n${'Text of the section. '.repeat(40)}\n\n` +
          `### Detail ${i + 1}\n\nMore text.\n`).join('\n');
        const run = keep(await runOn('long.md', `# A Long Document\n\n${sections}`, { DISPLAY: screen.display, QUELTO_FAKE_MONITORS: '1280x800+0+0' }));
        await run.page.waitForFunction(() => typeof window.__mdToggleSidebar === 'function' && window.__mdUi, null,
          { timeout: START_DEADLINE });
        const before = await pageTargets(run.browser);
        await run.page.evaluate(() => {
          window.__keysSeen = [];
          addEventListener('keydown', (event) => window.__keysSeen.push(event.key.toLowerCase()), true);
        });
        const xdo = focusShownWindow(screen.display);
        for (const keys of ['ctrl+t', 'ctrl+n', 'ctrl+h', 'ctrl+j', 'ctrl+u', 'ctrl+shift+n', 'ctrl+shift+i']) xdo('key', keys);
        // A page opening a window of its own is no view either.
        await run.page.evaluate(() => { window.open('about:blank', '_blank'); });
        await run.page.waitForFunction(() => window.__keysSeen.includes('u'), null, { timeout: START_DEADLINE });
        await new Promise((resolve) => setTimeout(resolve, 1500));
        await waitFor(async () => JSON.stringify(await pageTargets(run.browser)) === JSON.stringify(before),
          { what: 'only the program\'s own pages', timeout: START_DEADLINE });
        const windowsNow = windowLines(screen.display, { tree: true }).filter(shownWindow);
        assert.equal(windowsNow.length, 1, windowsNow.join('\n'));

        // The outline key opens the sidebar with the document's headings.
        xdo('key', 'ctrl+shift+o');
        await run.page.waitForSelector('#__md_sidebar .__md_toc_item', { timeout: START_DEADLINE });
        const items = await run.page.$$eval('#__md_sidebar .__md_toc_item', (nodes) => nodes.length);
        assert.equal(items, 29);
        await run.page.click('#__md_sidebar .__md_toc_item[href="#section-6"]');
        await run.page.waitForFunction(() => document.querySelector('.__md_toc_current')?.textContent === 'Section 6',
          null, { timeout: START_DEADLINE });
        await scrollAtRest(run.page);
        fs.mkdirSync(artifactsDir, { recursive: true });
        const shot = captureScreen(screen.display, path.join(artifactsDir, 'sidebar-outline.png'));
        assert.ok(shot.distinctColours > 4, 'the screen shows the page');
      });
    });

  test('on an X screen: F3 opens the source beside its preview; closing the tab writes what was typed and not saved',
    { skip: !xdotool && 'Xvfb or xdotool missing' }, async () => {
      await withXScreen(async (screen, keep) => {
        const sections = Array.from({ length: 6 }, (_, i) => `## Part ${i + 1}\n\n${'Words of the part. '.repeat(12)}\n\n` +
          `- item one\n- item two\n`).join('\n');
        const run = keep(await runOn('split.md', `# Split Editing\n\n${sections}`, { DISPLAY: screen.display, QUELTO_FAKE_MONITORS: '1280x800+0+0' },
          { ui: { tabs_enabled: true } }));
        await run.page.waitForFunction(() => window.__mdUi && window.__mdLoadEditJs, null, { timeout: START_DEADLINE });
        const xdo = focusShownWindow(screen.display);
        xdo('key', 'F3');
        await run.page.waitForSelector('#__md_split .cm-content', { timeout: START_DEADLINE });
        await run.page.waitForFunction(() => document.activeElement?.closest('#__md_split'), null, { timeout: START_DEADLINE });
        xdo('key', 'ctrl+End', 'Return');
        xdo('type', '--delay', '15', 'Typed on the X screen.');
        const preview = run.page.frameLocator('#__md_split_frame');
        await preview.locator('p', { hasText: 'Typed on the X screen.' }).waitFor({ timeout: START_DEADLINE });
        await new Promise((resolve) => setTimeout(resolve, 300));  // the preview has painted
        fs.mkdirSync(artifactsDir, { recursive: true });
        const shot = captureScreen(screen.display, path.join(artifactsDir, 'split-editor.png'));
        assert.ok(shot.distinctColours > 4, 'the screen shows the page');
        assert.ok(!fs.readFileSync(run.file, 'utf8').includes('Typed on the X screen.'), 'nothing is saved yet');
        // Closing the tab from its strip writes the text before the tab goes.
        await run.page.click('#__md_tabstrip .__md_tab[data-id="1"] .__md_tab_x');
        await waitFor(() => fs.readFileSync(run.file, 'utf8').includes('Typed on the X screen.'),
          { what: 'the unsaved text on disk', timeout: START_DEADLINE });
      });
    });

  // Pages sharing a renderer share its one thread: a large document being parsed in one tab would
  // stall the page read in another.
  test('on an X screen: each tab page has a renderer of its own, so a page kept busy holds up no other',
    { skip: !xvfb && 'Xvfb or xwd missing' }, async () => {
      await withXScreen(async (screen, keep) => {
        const run = keep(await runOn('busy.md', '# Busy tab\n', { DISPLAY: screen.display }, { ui: { tabs_enabled: true } }));
        const other = path.join(work, 'free.md');
        fs.writeFileSync(other, '# Free tab\n');
        const token = instanceToken(run.folders, run.app);
        assert.equal((await postPath(run.app, token, '/_tabs/open', other)).status, 200);
        await logged(run.app, 'TabReady 到达 tab 2');
        const free = await waitFor(() => run.browser.contexts().flatMap((c) => c.pages())
          .find((p) => new URL(p.url()).searchParams.get('tab') === '2'), { what: 'the second tab page', timeout: START_DEADLINE });
        let busyEnded = false;
        const busy = run.page.evaluate(() => {
          const end = Date.now() + 15000;
          while (Date.now() < end);
        }).then(() => { busyEnded = true; });
        await new Promise((resolve) => setTimeout(resolve, 1000));
        assert.equal(await free.evaluate(() => document.querySelector('h1').textContent), 'Free tab');
        assert.equal(busyEnded, false, 'the second tab answered only once the first was free again');
        await busy;
      });
    });

  test('on an X screen: placed on its monitor; a resize reaches the hidden tab\'s page, which keeps it when shown',
    { skip: !xvfb && 'Xvfb or xwd missing' }, async () => {
      await withXScreen(async (screen, keep) => {
        const run = keep(await runOn('first.md', '# First tab\n', { DISPLAY: screen.display }, { ui: { tabs_enabled: true } }));
        // A first start centres the default size on the X screen's one monitor of 1280 x 800.
        const firstCdp = await run.page.context().newCDPSession(run.page);
        const placed = await firstCdp.send('Browser.getWindowForTarget');
        assert.deepEqual(placed.bounds, { left: 40, top: 0, width: 1200, height: 800, windowState: 'normal' },
          `placed at ${JSON.stringify(placed.bounds)}\n${run.app.output.stderr.slice(-2000)}`);
        const second = path.join(work, 'second.md');
        fs.writeFileSync(second, '# Second tab\n');
        const token = instanceToken(run.folders, run.app);
        const post = (route, document) => postPath(run.app, token, route, document);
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
      });
    });

  // Nothing attaches to the browser here: a DevTools client keeps every page rendering, which hid that
  // without one each switch waited for the 30 s fallback (the incoming view, covered by the outgoing
  // one, drew no frame on a screen without a compositor).
  const openbox = xvfb && fs.existsSync('/usr/bin/openbox');
  for (const manager of ['no window manager', 'openbox']) {
    test(`on an X screen with ${manager} and nothing attached: opening into a new tab and switching tabs complete painted, not by the fallback`,
      { skip: (manager === 'openbox' ? !openbox : !xvfb) && `Xvfb, xwd or ${manager} missing` }, async () => {
        await withXScreen(async (screen, keep) => {
          const folders = keep(userFolders({ config: { ui: { tabs_enabled: true } } }), () => folders.remove());
          const [first, second, third] = ['one', 'two', 'three'].map((name) => {
            const file = path.join(work, `${name}-${manager.length}.md`);
            fs.writeFileSync(file, `# Tab ${name}\n\n${'Some text of the tab. '.repeat(200)}\n`);
            return file;
          });
          const app = keep(await startApp(first, { folders, platform: 'linux', env: { DISPLAY: screen.display } }));
          await logged(app, 'TabReady 到达 tab 1');
          const token = instanceToken(folders, app);
          const handOver = async (route, document, tab) => {
            const from = app.output.stderr.length;
            const post = await postPath(app, token, route, document);
            assert.equal(post.status, 200);
            const done = new RegExp(`\\[([\\d:.]+)\\] \\[tab\\] 交接完成（(\\w+)）→ tab ${tab}\\n`);
            const [, end, result] = await waitFor(() => done.exec(app.output.stderr.slice(from)), { what: `the switch to tab ${tab}`,
              timeout: START_DEADLINE });
            const [, start] = new RegExp(`\\[([\\d:.]+)\\] \\[tab\\] 交接垫底 tab ${tab}（`).exec(app.output.stderr.slice(from));
            return { route, tab, result, ms: logMs(end) - logMs(start) };
          };
          const switches = [
            await handOver('/_tabs/open', second, 2),
            await handOver('/_tabs/activate', first, 1),
            await handOver('/_tabs/activate', second, 2),
            await handOver('/_tabs/open', third, 3),
            await handOver('/_tabs/activate', first, 1)
          ];
          // How fast is the benches' question; here each switch must end by its page's paint, far inside
          // the 30 s fallback, on however loaded a machine.
          for (const each of switches) assert.ok(each.result === 'painted' && each.ms < 15000, JSON.stringify(switches));
          // The page a switch brings out from under the outgoing one was painted while covered: the X
          // server keeps what each window of the browser drew (a blank frame otherwise, until redrawn).
          const windows = programWindows(screen.display, { viewable: true });
          assert.ok(windows.length > 0);
          for (const id of windows) {
            const info = askWindow(screen.display, 'xwininfo', ['-all', '-id', id]);
            if (info !== null) assert.match(info, /Backing Store State: WhenMapped/, id);
          }
        }, { openbox: manager === 'openbox' });
      });
  }

  test('on an X screen: the X server going away ends the program as closing its window does', { skip: !xvfb && 'Xvfb or xwd missing' },
    async () => {
      await withXScreen(async (screen, keep) => {
        const run = keep(await runOn('desktop.md', '# On the desktop\n', { DISPLAY: screen.display }, { ui: { tabs_enabled: true } }));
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
      });
    });

  const pdfTools = xvfb && ['/usr/bin/pdftotext', '/usr/bin/pdftohtml'].every((tool) => fs.existsSync(tool));
  test('"export-pdf" writes the shown document to the file chosen in the save dialog, with its outline, on a white canvas', { skip: !pdfTools && 'Xvfb or poppler-utils missing' },
    async () => {
      // The save dialog is zenity on a desktop: a stand-in answers with the target and keeps its arguments.
      const target = path.join(work, 'chosen.pdf');
      const zenity = zenityStandIn(work, target);
      await withXScreen(async (screen, keep) => {
        const longLine = 'const sum = ' + Array.from({ length: 30 }, (_, i) => `term${i}`).join(' + ') + '; // LINE-END';
        // The document the HTML export is tried on follows, with its images beside.
        writeExportImages(work);
        // A table of 14 columns, far wider than the paper, and a formula, whose engine the page offers
        // to download in a card over the text.
        const columns = Array.from({ length: 14 }, (_, i) => `Column ${i + 1}`);
        const wideTable = [columns, columns.map(() => '---'), columns.map((name, i) => (i === 13 ? 'Q14' : `cell of ${name}`))]
          .map((cells) => `| ${cells.join(' | ')} |`).join('\n');
        const run = keep(await runOn('report.md', `# Outline Heading\n\nBody text with $x^2$.\n\n## Second Part\n\nMore text.\n\n` +
          `\`\`\`js\n${longLine}\n\`\`\`\n\n${wideTable}\n\n${EXPORT_DOCUMENT}`,
          { DISPLAY: screen.display, QUELTO_FAKE_MONITORS: '1280x800+0+0', PATH: `${zenity.bin}:${process.env.PATH}` }));
        await run.page.waitForSelector('h2', { timeout: START_DEADLINE });
        await run.page.waitForSelector('#__md_engine_offer_katex', { timeout: START_DEADLINE });
        // The reader's dark theme with the sidebar open is not what the paper gets.
        await run.page.waitForFunction(() => typeof window.__mdToggleSidebar === 'function' && window.__mdSetTheme, null,
          { timeout: START_DEADLINE });
        await run.page.evaluate(() => {
          window.__mdSetTheme('dark');
          window.__mdToggleSidebar();
        });
        await run.page.waitForSelector('#__md_sidebar .__md_toc_item', { timeout: START_DEADLINE });
        await run.page.evaluate(() => {
          window.__mdExportPdfDone = (ok, path, error) => { window.__pdfOutcome = { ok, path, error }; };
          window.ipc.postMessage('export-pdf:#ffffff');
        });
        const outcome = await run.page.waitForFunction(() => window.__pdfOutcome, null, { timeout: START_DEADLINE });
        assert.deepEqual(await outcome.jsonValue(), { ok: true, path: target, error: '' });
        const asked = zenity.asked();
        assert.ok(asked.includes('--save') && asked.includes(`--filename=${path.join(work, 'report.pdf')}`), asked.join(' '));
        fs.mkdirSync(artifactsDir, { recursive: true });
        execFileSync('pdftoppm', ['-f', '1', '-l', '1', '-r', '60', '-png', '-singlefile', target, path.join(artifactsDir, 'export-pdf-page-1')]);
        const text = execFileSync('pdftotext', [target, '-'], { encoding: 'utf8' });
        assert.match(text, /Outline Heading[\s\S]*Second Part/);
        assert.match(text, /LINE-END/, 'the long code line wraps instead of being cut');
        assert.match(text, /Words that stay searchable[\s\S]*alpha[\s\S]*plain code block/);
        assert.match(text, /\bQ14\b/, 'the wide table\'s last column is printed');
        assert.doesNotMatch(text, /Math formulas found|Download/, 'no offer card over the text');
        // The PDF is titled after the document's first heading, not after the window's path.
        assert.match(execFileSync('pdfinfo', [target], { encoding: 'utf8' }), /^Title:\s+Outline Heading$/m);
        // The first page's text begins in its left half: no room is kept for the sidebar.
        const boxes = execFileSync('pdftotext', ['-bbox', '-f', '1', '-l', '1', target, '-'], { encoding: 'utf8' });
        const pageWidth = Number(/<page width="([\d.]+)"/.exec(boxes)[1]);
        const word = /<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">Outline<\/word>/.exec(boxes);
        assert.ok(word && Number(word[1]) < pageWidth / 2, boxes.slice(0, 800));
        // The heading prints dark on white, not in the dark theme's near-white.
        const [left, top, right, bottom] = word.slice(1).map((points) => Math.round(Number(points)));  // 72 dpi: a point is a pixel
        const ink = execFileSync('pdftoppm', ['-f', '1', '-l', '1', '-r', '72', '-gray', '-x', String(left), '-y', String(top),
          '-W', String(right - left), '-H', String(bottom - top), target], { maxBuffer: 1 << 26 });
        assert.ok(darkestGrey(ink) < 100, 'the heading is printed dark');
        const outline = execFileSync('pdftohtml', ['-xml', '-stdout', '-i', target], { encoding: 'utf8' });
        assert.match(outline, /<outline>[\s\S]*Outline Heading[\s\S]*Second Part[\s\S]*Exported notes[\s\S]*<\/outline>/);
        const images = execFileSync('pdfimages', ['-list', target], { encoding: 'utf8' }).trim().split('\n').slice(2);
        assert.ok(images.length >= 3, 'the three images are printed');
        // The outline came from the first stage: nothing fell back.
        assert.ok(!/降级/.test(run.app.output.stderr), run.app.output.stderr);
      });
    });
});

// The darkest grey level of a binary PGM picture (pdftoppm -gray).
function darkestGrey(pgm) {
  const header = /^P5\s+(\d+)\s+(\d+)\s+(\d+)\s/.exec(pgm.toString('latin1', 0, 64));
  let darkest = 255;
  for (let at = header[0].length; at < pgm.length; at++) darkest = Math.min(darkest, pgm[at]);
  return darkest;
}

// The top-level windows of the browser on the X screen, by their class: quelto's own.
function browserWindows(display) {
  return windowLines(display).filter((line) => /"quelto"\)/.test(line)).map((line) => line.trim().split(' ')[0]);
}


// A time of the program's log, "HH:MM:SS.mmm", in milliseconds of its day.
function logMs(stamp) {
  const [hours, minutes, seconds] = stamp.split(':').map(Number);
  return Math.round(((hours * 60 + minutes) * 60 + seconds) * 1000);
}
