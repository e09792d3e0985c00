// Tabs in the real program under headless chromium: documents open in tabs, a switch completes on the
// incoming page's first-frame report, the strip marks the right tab, and closing the active tab shows
// its neighbour.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { tempDir } from './harness.mjs';
import { DEBUG_PORT_ENV, connectBrowser, startApp, userFolders, waitFor } from './app_harness.mjs';

// A browser start on a busy two-core machine can take many seconds; only a hang should fail.
const DEADLINE = 90000;

const work = tempDir('quelto-app-tabs-');
after(() => fs.rmSync(work, { recursive: true, force: true }));

test('three documents in tabs: switches finish painted, the strip follows, closing shows the neighbour', async () => {
  const documents = ['one', 'two', 'three'].map((name) => {
    const file = path.join(work, `${name}.md`);
    fs.writeFileSync(file, `# Heading ${name}\n\nBody of ${name}.\n`);
    return file;
  });
  const folders = userFolders({ config: { ui: { tabs_enabled: true } } });
  const app = await startApp(documents[0], { folders, platform: 'linux', env: DEBUG_PORT_ENV });
  const logged = (text) => waitFor(() => app.output.stderr.includes(text), { what: text, timeout: DEADLINE });
  const browser = await connectBrowser(folders, { timeout: DEADLINE });
  const pageOfTab = (id) => waitFor(() => browser.contexts().flatMap((c) => c.pages())
    .find((p) => new URL(p.url()).searchParams.get('tab') === String(id)), { what: `the page of tab ${id}`, timeout: DEADLINE });
  const tabs = async () => (await app.fetch('/_tabs')).json();
  try {
    // One at a time, as a user opens them: a page that reports ready asks to be shown.
    for (const [index, file] of documents.slice(1).entries()) {
      const opened = await app.fetch('/_tabs/open', {
        method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ path: file })
      });
      assert.deepEqual(await opened.json(), { ok: true, opened: true });
      await logged(`交接完成（painted）→ tab ${index + 2}`);
      await logged(`TabReady 到达 tab ${index + 2}`);
    }
    assert.ok(!app.output.stderr.includes('首帧确认超时'), 'no switch waited for the watchdog');
    const listed = await tabs();
    assert.deepEqual(listed.tabs.map((tab) => tab.title), ['one', 'two', 'three']);
    assert.equal(listed.active, 3);

    const third = await pageOfTab(3);
    await third.waitForFunction(() => document.querySelector('#__md_tabstrip .__md_tab_active')?.getAttribute('data-id') === '3',
      null, { timeout: DEADLINE });
    assert.equal(await third.textContent('h1'), 'Heading three');

    // The user closes the active (last) tab from its strip: the tab before it takes over.
    await third.evaluate(() => window.ipc.postMessage('tab-close:3'));
    await logged('交接完成（painted）→ 销毁被关 tab 3');
    const after = await tabs();
    assert.deepEqual(after.tabs.map((tab) => tab.id), [1, 2]);
    assert.equal(after.active, 2);
    const second = await pageOfTab(2);
    await second.waitForFunction(() => document.querySelector('#__md_tabstrip .__md_tab_active')?.getAttribute('data-id') === '2',
      null, { timeout: DEADLINE });
  } catch (error) {
    error.message += `\n--- quelto stderr ---\n${app.output.stderr.slice(-6000)}`;
    throw error;
  } finally {
    await browser.close().catch(() => {});
    await app.stop();
    folders.remove();
  }
});

test('a hidden tab catches up when shown: the strip, the language, the fonts; the last close keeps the session', async () => {
  const file = (name) => {
    const target = path.join(work, `caught-${name}.md`);
    fs.writeFileSync(target, `# Heading ${name}\n\nBody of ${name}.\n`);
    return target;
  };
  const [first, second, third, fourth] = ['a', 'b', 'c', 'd'].map(file);
  const folders = userFolders({ config: { ui: { tabs_enabled: true } } });
  const app = await startApp(first, { folders, platform: 'linux', env: DEBUG_PORT_ENV });
  const log = () => app.output.stderr;
  const browser = await connectBrowser(folders, { timeout: DEADLINE });
  // The first tab's page is the start page, whose address names no tab.
  const pageOfTab = (id) => waitFor(() => browser.contexts().flatMap((c) => c.pages())
    .find((p) => (new URL(p.url()).searchParams.get('tab') ?? '1') === String(id)), { what: `the page of tab ${id}`, timeout: DEADLINE });
  const tabs = async () => (await app.fetch('/_tabs')).json();
  const post = (route, body) => app.fetch(route, {
    method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body)
  });
  // Shows the document's tab and waits for the switch to it to complete.
  const show = async (route, document, tab) => {
    const from = log().length;
    assert.equal((await post(route, { path: document })).status, 200);
    await waitFor(() => log().slice(from).includes(`交接完成（painted）→ tab ${tab}`), { what: `tab ${tab} shown`, timeout: DEADLINE });
    return pageOfTab(tab);
  };
  const strip = (page) => page.evaluate(() => Array.from(document.querySelectorAll('#__md_tabstrip .__md_tab'),
    (tab) => Number(tab.getAttribute('data-id'))));
  try {
    const hidden = await pageOfTab(1);
    await hidden.waitForSelector('#__md_tabstrip .__md_tab');
    await show('/_tabs/open', second, 2);
    const shownFourth = await show('/_tabs/open', fourth, 3);
    // While the first tab is hidden the second closes and another document opens.
    await shownFourth.evaluate(() => window.ipc.postMessage('tab-close:2'));
    await waitFor(async () => (await tabs()).tabs.length === 2, { what: 'the second tab closed', timeout: DEADLINE });
    const shownThird = await show('/_tabs/open', third, 4);
    // Opening documents changed the library while this page was hidden: shown again, it catches up
    // with its views and keeps its document, which it would otherwise show afresh (a large page
    // parsing its whole body again under the user's next click).
    const resynced = hidden.waitForResponse((answer) => answer.url().endsWith('/_tabs/resync'), { timeout: DEADLINE });
    await show('/_tabs/activate', first, 1);
    assert.deepEqual(await (await resynced).json(), { reload: false, settings: false });
    const listed = (await tabs()).tabs.map((tab) => tab.id);
    assert.deepEqual(listed, [1, 3, 4]);
    await hidden.waitForFunction((ids) => JSON.stringify(Array.from(document.querySelectorAll('#__md_tabstrip .__md_tab'),
      (tab) => Number(tab.getAttribute('data-id')))) === JSON.stringify(ids), listed, { timeout: DEADLINE });

    // Settings changed in another tab while this one is hidden reach it when it is shown again.
    await show('/_tabs/activate', third, 4);
    await shownThird.evaluate(async () => {
      window.__mdSetWordcountEnabled(true);
      await fetch('/_font_config', { method: 'POST', headers: { 'content-type': 'application/json' },
        body: JSON.stringify({ md_font: 'DejaVu Serif' }) });
    });
    // The language change reloads every page, this one too, and may do so before its answer arrives:
    // asked from inside the page, the reload could end the very evaluation that asked.
    assert.equal((await post('/api/lang', { lang: 'de' })).status, 200);
    await shownThird.waitForFunction(() => window.__lang === 'de', null, { timeout: DEADLINE });
    await show('/_tabs/activate', first, 1);
    await hidden.waitForFunction(() => window.__lang === 'de' && document.getElementById('__md_wordcount'), null, { timeout: DEADLINE });
    assert.match(await hidden.evaluate(() => getComputedStyle(document.querySelector('h1')).fontFamily), /DejaVu Serif/);
    // The body font is the document's: the interface keeps its own.
    assert.doesNotMatch(await hidden.evaluate(() => getComputedStyle(document.getElementById('__md_titlebar')).fontFamily), /DejaVu Serif/);
    assert.deepEqual(await strip(hidden), listed);

    // Closing every document leaves a new-tab page; the next start still finds them.
    await hidden.evaluate(() => window.ipc.postMessage('tab-close-others:1'));
    await waitFor(async () => (await tabs()).tabs.length === 1, { what: 'one tab left', timeout: DEADLINE });
    await hidden.evaluate(() => window.ipc.postMessage('tab-close:1'));
    await waitFor(async () => (await tabs()).tabs.every((tab) => tab.newtab), { what: 'only a new-tab page', timeout: DEADLINE });
    const session = JSON.parse(fs.readFileSync(path.join(folders.roaming, 'quelto', 'session.json'), 'utf8'));
    assert.deepEqual(session.tabs.map((tab) => tab.path), [fs.realpathSync(first)]);
  } catch (error) {
    error.message += `\n--- quelto stderr ---\n${log().slice(-6000)}`;
    throw error;
  } finally {
    await browser.close().catch(() => {});
    await app.stop();
    folders.remove();
  }
});
