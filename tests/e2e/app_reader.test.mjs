// The real program on an X screen as a reader meets it, with real keys and clicks: a language
// changed in the settings, two documents opened at once, a minimised window without a window
// manager, printing, hovering links, a save that fails.
import { describe, test, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { tempDir } from './harness.mjs';
import {
  instanceToken, pageTargets, postPath, programEnv, runAttached, runToExit, spawnProgram, userFolders, waitFor, zenityStandIn
} from './app_harness.mjs';
import { focusShownWindow, shownPlaces, withXScreen } from './x_screen.mjs';
import { lookAt } from './xwd_png.mjs';

// A browser start on a busy two-core machine can take many seconds; only a hang should fail.
const START_DEADLINE = 90000;

const work = tempDir('quelto-app-reader-');
after(() => fs.rmSync(work, { recursive: true, force: true }));

const logged = (app, text) => waitFor(() => app.output.stderr.includes(text), { what: text, timeout: START_DEADLINE });
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const xvfb = ['/usr/bin/Xvfb', '/usr/bin/xdotool'].every((tool) => fs.existsSync(tool));

function documentFile(name, text) {
  const file = path.join(work, name);
  fs.writeFileSync(file, text);
  return file;
}

// The page of a tab of the run, once the browser has it.
const tabPage = (run, tab) => waitFor(() => run.browser.contexts().flatMap((c) => c.pages())
  .find((p) => new URL(p.url()).searchParams.get('tab') === String(tab)), { what: `the page of tab ${tab}`, timeout: START_DEADLINE });

// Runs the test body on a fresh X screen with the program on the document; stderr joins a failure.
function onScreen(name, text, { config, env = {} } = {}, body) {
  return withXScreen(async (screen, keep) => {
    const run = keep(await runAttached(documentFile(name, text), { env: { DISPLAY: screen.display, ...env }, config }));
    await run.page.waitForFunction(() => window.__mdUi && window.__mdLoadSettingsJs, null, { timeout: START_DEADLINE });
    await body(run, screen);
  });
}

describe('the reader on an X screen', { concurrency: 1, skip: !xvfb && 'Xvfb or xdotool missing' }, () => {
  test('a language chosen in the settings: the page comes back with the panel open, the hidden tab is built again while '
    + 'hidden, and an Esc right after a rebuild closes no document', async () => {
    await onScreen('language.md', '# Language\n\nSome text.\n', { config: { ui: { tabs_enabled: true } } }, async (run, screen) => {
      const token = instanceToken(run.folders, run.app);
      const second = documentFile('language-second.md', '# Second\n');
      assert.equal((await postPath(run.app, token, '/_tabs/open', second)).status, 200);
      await logged(run.app, '交接完成（painted）→ tab 2');
      const hidden = await tabPage(run, 2);
      assert.equal((await postPath(run.app, token, '/_tabs/activate', run.file)).status, 200);
      await logged(run.app, '交接完成（painted）→ tab 1');
      await hidden.waitForFunction(() => window.__lang === 'en', null, { timeout: START_DEADLINE });

      const xdo = focusShownWindow(screen.display);
      const listed = async () => (await fetch(`${run.app.origin}/_tabs`, { headers: { 'x-quelto-token': token } })).json();
      xdo('key', 'ctrl+comma');
      await run.page.waitForSelector('#__md_settings[data-ready="1"]', { timeout: START_DEADLINE });
      await run.page.selectOption('#__md_settings select[name="language"]', 'de');
      // The page is built again in German, with the panel open as it was; the reader's Esc closes it.
      await run.page.waitForFunction(() => window.__lang === 'de', null, { timeout: START_DEADLINE });
      await run.page.waitForSelector('#__md_dialog_settings', { timeout: START_DEADLINE });
      xdo('key', 'Escape');
      await run.page.waitForSelector('#__md_dialog_settings', { state: 'detached', timeout: START_DEADLINE });
      // The hidden tab's page was built again in German before anyone showed it.
      await hidden.waitForFunction(() => window.__lang === 'de', null, { timeout: START_DEADLINE });
      assert.equal((await listed()).active, 1, 'the second tab is still hidden');

      // A language chosen elsewhere (the settings window) rebuilds the page too; an Esc that arrives
      // right after, meant for what the old page showed, closes no document.
      const english = await fetch(`${run.app.origin}/api/lang`, {
        method: 'POST', headers: { 'content-type': 'application/json', 'x-quelto-token': token }, body: '{"lang":"en"}'
      });
      assert.equal(english.status, 200);
      await run.page.waitForFunction(() => window.__lang === 'en', null, { timeout: START_DEADLINE });
      xdo('key', 'Escape');
      await sleep(2500);
      assert.deepEqual((await listed()).tabs.map((tab) => tab.file), [run.file, second], 'no document was closed');
    });
  });

  test('two documents opened at the same instant with tabs on (a file manager\'s Enter on two files) make one window '
    + 'with two tabs', async () => {
    await withXScreen(async (screen, keep) => {
      const folders = keep(userFolders({ config: { ui: { tabs_enabled: true } } }), () => folders.remove());
      const files = ['together-one.md', 'together-two.md'].map((name) => documentFile(name, `# ${name}\n`));
      const env = programEnv(folders, { QUELTO_PLATFORM: 'linux', DISPLAY: screen.display, PORT: '0' });
      const runs = files.map((file) => spawnProgram(process.env.QUELTO_BINARY, [file], env)).map((run) => keep(run, async () => {
        if (!run.ended()) run.child.kill('SIGKILL');
        await run.exited;
      }));
      // One start hands its document to the other and ends; the other shows both.
      const ended = await waitFor(() => runs.find((run) => run.ended()), { what: 'one start handing over', timeout: START_DEADLINE });
      assert.deepEqual(ended.ended(), { code: 0, signal: null }, ended.output.stderr);
      const kept = runs.find((run) => run !== ended);
      assert.equal(kept.ended(), null, kept.output.stderr);
      const port = Number(await waitFor(() => /http:\/\/127\.0\.0\.1:(\d+)/.exec(kept.output.stdout)?.[1],
        { what: 'the banner', timeout: START_DEADLINE }));
      const token = instanceToken(folders, { port });
      const listed = () => fetch(`http://127.0.0.1:${port}/_tabs`, { headers: { 'x-quelto-token': token } }).then((r) => r.json());
      await waitFor(async () => (await listed()).tabs.length === 2, { what: 'two tabs', timeout: START_DEADLINE });
      assert.deepEqual((await listed()).tabs.map((tab) => tab.file).sort(), files.map((file) => fs.realpathSync(file)).sort());
      // Until the handed-over tab's page has painted, its view stands mapped below the shown one; a
      // loaded machine can take seconds there, so the windows are counted once the switch is done.
      await waitFor(() => /交接完成（\w+）→ tab 2\n/.test(kept.output.stderr), { what: 'the switch to the second tab',
        timeout: START_DEADLINE });
      await waitFor(() => shownPlaces(screen.display).length === 1, { what: 'the window', timeout: START_DEADLINE });
      await sleep(1000);
      assert.equal(shownPlaces(screen.display).length, 1, 'one window');
    });
  });

  test('without a window manager: minimised by the page, the window comes back in place when another start asks for it',
    async () => {
    await onScreen('bare.md', '# Bare screen\n', { config: { ui: { tabs_enabled: true } } }, async (run, screen) => {
      await run.page.waitForFunction(() => typeof window.__mdTitlebarSetFullscreen === 'function', null, { timeout: START_DEADLINE });
      await waitFor(() => shownPlaces(screen.display).length === 1, { what: 'the window', timeout: START_DEADLINE });
      const placed = shownPlaces(screen.display);
      // With no frame around the window, the page's bar carries the window buttons.
      assert.deepEqual(await run.page.evaluate(() => ['#__md_tb_min', '#__md_tb_max', '#__md_tb_close']
        .filter((selector) => document.querySelector(selector)?.offsetParent)), ['#__md_tb_min', '#__md_tb_max', '#__md_tb_close']);
      await run.page.evaluate(() => window.ipc.postMessage('titlebar:min'));
      await waitFor(() => shownPlaces(screen.display).length === 0, { what: 'the window minimised', timeout: START_DEADLINE });
      // Nothing on a bare X server can bring it back but the program: a second start of the
      // document (a file manager, a link) hands over and asks for the window.
      const again = await runToExit([run.file], { folders: run.folders, env: { DISPLAY: screen.display } });
      assert.equal(again.code, 0, again.stderr);
      await waitFor(() => JSON.stringify(shownPlaces(screen.display)) === JSON.stringify(placed),
        { what: `the window back in place: ${shownPlaces(screen.display).join(', ')}`, timeout: START_DEADLINE });
    });
  });

  test('Ctrl+P is the program\'s own print, never the browser\'s preview; a link hovered shows no internal address',
    async () => {
    // The save dialog is zenity on a desktop: a stand-in answers with the target and keeps its arguments.
    const target = path.join(work, 'printed.pdf');
    const zenity = zenityStandIn(work, target);
    documentFile('elsewhere.md', '# Elsewhere\n');
    const text = '# Printed\n\nSee [the other document](elsewhere.md), [the part below](#below) and ' +
      '[a page of the web](https://example.org/page).\n\n## Below\n\nText.\n';
    await onScreen('print.md', text, { env: { PATH: `${zenity.bin}:${process.env.PATH}`, QUELTO_FAKE_MONITORS: '1280x800+0+0' } },
      async (run, screen) => {
        const before = await pageTargets(run.browser);
        const xdo = focusShownWindow(screen.display);
        xdo('key', 'ctrl+p');
        await waitFor(() => fs.existsSync(target), { what: 'the PDF', timeout: START_DEADLINE });
        const asked = zenity.asked();
        assert.ok(asked.includes('--save') && asked.includes(`--filename=${path.join(work, 'print.pdf')}`), asked.join(' '));
        await sleep(1000);
        assert.deepEqual(await pageTargets(run.browser), before, 'no preview or other page of the browser');

        // The pointer over a link: the browser shows where a link leads at the foot of the window. An
        // address of the web is the reader's to see (and shows the test would see one); the
        // program's own never shows. A shown address fades for a while after the pointer leaves.
        const place = shownPlaces(screen.display)[0];
        const [width, height, windowX, windowY] = place.split(/x|\+/).map(Number);
        const foot = { x: windowX, y: windowY + height - 30, width: 320, height: 30 };  // where the browser shows it
        const footLook = () => createHash('sha1').update(lookAt(screen.display, foot)).digest('hex');
        const hover = async (selector) => {
          const box = await run.page.evaluate((wanted) => {
            const rect = document.querySelector(wanted).getBoundingClientRect();
            return { x: rect.x + rect.width / 2, y: rect.y + rect.height / 2 };
          }, selector);
          xdo('mousemove', String(Math.round(windowX + box.x)), String(Math.round(windowY + box.y)));
          await sleep(1000);
          const look = footLook();
          xdo('mousemove', String(windowX + width - 40), String(windowY + height - 200));
          await sleep(1000);
          return look;
        };
        const bare = footLook();
        for (const selector of ['a[href="elsewhere.md"]', 'a[href="#below"]']) {
          assert.equal(await hover(selector), bare, `no address for ${selector}`);
        }
        xdo('key', 'ctrl+shift+o');
        await run.page.waitForSelector('#__md_sidebar .__md_toc_item', { timeout: START_DEADLINE });
        await sleep(500);
        const withOutline = footLook();
        assert.equal(await hover('#__md_sidebar .__md_toc_item:last-child'), withOutline, 'no address for an outline entry');
        assert.notEqual(await hover('a[href="https://example.org/page"]'), withOutline, 'the web address shows');
      });
  });

  test('a save that fails says so in the interface language, the system\'s words after it', async () => {
    await onScreen('failing.md', '# Failing save\n\nSome text.\n', { env: { QUELTO_FAKE_MONITORS: '1280x800+0+0' } },
      async (run, screen) => {
        const xdo = focusShownWindow(screen.display);
        xdo('key', 'F3');
        await run.page.waitForSelector('#__md_split .cm-content', { timeout: START_DEADLINE });
        await run.page.waitForFunction(() => document.activeElement?.closest('#__md_split'), null, { timeout: START_DEADLINE });
        // The document's place is taken by a folder: no write can replace it, not even root's.
        fs.rmSync(run.file);
        fs.mkdirSync(path.join(run.file, 'inside'), { recursive: true });
        xdo('key', 'ctrl+End', 'Return');
        xdo('type', '--delay', '15', 'More.');
        xdo('key', 'ctrl+s');
        // The folder in the file's place is first announced as a deleted file, then the save fails.
        const toast = await run.page.waitForFunction(() => [...document.querySelectorAll('.__md_toast_error')]
          .map((el) => el.textContent).find((text) => text.startsWith('Save failed')), null, { timeout: START_DEADLINE });
        const shown = await toast.jsonValue();
        assert.match(shown, /^Save failed: \S/, shown);
        assert.doesNotMatch(shown, /[\u3000-\u9fff\uff00-\uffef]/, 'nothing in Chinese in the English interface');
      });
  });
});
