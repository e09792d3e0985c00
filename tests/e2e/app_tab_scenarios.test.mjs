// Tabs of the real program under the fake platform, driven through the control channel as its pages
// and its user would: opening and closing with the neighbour rules, a switch taken back before the
// new page painted, opening in a new tab with a live-edit line, back and forward, drops, and every
// form of page message. One program serves the whole file; each test leaves a single tab behind.
//
// The fake web views run no script, so the tests play the pages' part: a page that was switched to
// reports "tab-ready" and then paints with the serial of the hand-over the program logged.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { tempDir } from './harness.mjs';
import { startApp, userFolders, waitFor } from './app_harness.mjs';

const work = tempDir('quelto-tab-scenarios-');
const document = (name) => {
  const file = path.join(work, name);
  fs.writeFileSync(file, `# ${name}\n\nText of ${name}.\n`);
  return fs.realpathSync(file);
};

let app;
let folders;
before(async () => {
  folders = userFolders({ config: { ui: { tabs_enabled: true } } });
  // Where the mouse is when a title-bar drag begins.
  app = await startApp(document('first.md'), { folders, env: { QUELTO_FAKE_WINDOW_CURSOR: '1536,8' } });
});
after(async () => {
  await app?.stop();
  folders?.remove();
  fs.rmSync(work, { recursive: true, force: true });
});

const DEADLINE = 30000;
const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const mark = () => app.output.stderr.length;
const logSince = (from) => app.output.stderr.slice(from);
const logged = (from, pattern) => waitFor(() => pattern.exec(logSince(from)), { what: String(pattern), timeout: DEADLINE });
const send = (tab, text) => app.control(`message ${tab} ${text}`);
const tabList = async () => (await app.fetch('/_tabs')).json();
const until = (check, what) => waitFor(async () => check(await tabList()), { what, timeout: DEADLINE });
const ids = (list) => list.tabs.map((tab) => tab.id);
// The tab's document page: a tab still rendering is answered with its loading page (after a quarter
// of a second, which a loaded machine's render outlasts), so the page is asked for once the tab has
// one to serve.
async function documentPage(tab) {
  await waitFor(async () => (await (await app.fetch(`/?tab=${tab}&probe`)).text()) === '1',
    { what: `the page of tab ${tab}`, timeout: DEADLINE });
  return (await app.fetch(`/?tab=${tab}`)).text();
}
const fileOf = (list, id) => list.tabs.find((tab) => tab.id === id)?.file;

// The view of a tab: the fake journals each view's address, which names the tab.
const viewOf = (tab) => app.journal().find((e) => e.service === 'web_view' && e.call === 'create'
  && new URL(e.url).searchParams.get('tab') === String(tab)).view;
const journalSince = (count) => app.journal().slice(count);

// Every event posted before this call has been handled when it returns: an acknowledgement of serial 0
// matches no switch and is only logged.
async function settled(tab) {
  const from = mark();
  send(tab, 'tab-painted:0');
  await logged(from, new RegExp(`首帧确认到达 tab ${tab} #0\\n`));
}

// Plays the incoming page of the switch begun after `from`; resolves to the tab it shows.
async function paint(from) {
  const [, tab, serial] = await logged(from, /交接垫底 tab (\d+)（等首帧确认 #(\d+)/);
  send(tab, 'tab-ready');
  send(tab, `tab-painted:${serial}`);
  await logged(from, new RegExp(`交接完成（painted）→ (tab ${tab}|销毁被关 tab \\d+)\\n`));
  return Number(tab);
}

// Sends the message from the tab and plays the page of the switch it starts.
async function sendAndPaint(tab, text) {
  const from = mark();
  send(tab, text);
  return paint(from);
}

// Back to one tab: the active one, unlocked, closing the others.
async function keepOnlyActive() {
  const list = await tabList();
  for (const tab of list.tabs.filter((each) => each.locked)) send(list.active, `tab-lock:${tab.id}:0`);
  await until((now) => now.tabs.every((tab) => !tab.locked), 'every tab unlocked');
  send(list.active, `tab-close-others:${list.active}`);
  await until((now) => now.tabs.length === 1, 'a single tab');
  return list.active;
}

describe('tabs of the program driven through the control channel', { concurrency: 1 }, () => {
  test('open shows the new tab; closing follows the neighbour rules and keeps one tab', async () => {
    const [second, third, fourth] = ['n-two.md', 'n-three.md', 'n-four.md'].map(document);
    const first = (await tabList()).active;
    const t2 = await sendAndPaint(first, `open:${second}`);
    const t3 = await sendAndPaint(t2, `open:${third}`);
    const t4 = await sendAndPaint(t3, `open:${fourth}`);
    assert.deepEqual(ids(await tabList()), [first, t2, t3, t4]);
    assert.equal((await tabList()).active, t4);

    // A path a tab already shows switches to that tab.
    assert.equal(await sendAndPaint(t4, `open:${second}`), t2);
    assert.equal((await tabList()).tabs.length, 4);

    // The active last tab closes onto the one before it, whose page paints before the view goes.
    await sendAndPaint(t2, `tab-activate:${t4}`);
    let from = mark();
    send(t4, 'tab-close');
    assert.equal(await paint(from), t3);
    assert.match(logSince(from), new RegExp(`交接完成（painted）→ 销毁被关 tab ${t4}\\n`));
    assert.ok(journalSince(0).some((e) => e.call === 'close' && e.view === viewOf(t4)), 'the closed view is gone');
    assert.deepEqual(await tabList().then((l) => [ids(l), l.active]), [[first, t2, t3], t3]);

    // The active first tab closes onto the one after it.
    await sendAndPaint(t3, `tab-activate:${first}`);
    from = mark();
    send(first, `tab-close:${first}`);
    assert.equal(await paint(from), t2);
    assert.deepEqual(await tabList().then((l) => [ids(l), l.active]), [[t2, t3], t2]);

    // A tab right of the active one, then left of it, closes without a switch.
    const t5 = await sendAndPaint(t2, `open:${document('n-five.md')}`);
    await sendAndPaint(t5, `tab-activate:${t3}`);
    send(t3, `tab-close:${t5}`);
    await until((l) => ids(l).join() === [t2, t3].join(), 'the right tab closed');
    send(t3, `tab-close:${t2}`);
    await until((l) => ids(l).join() === String(t3), 'the left tab closed');
    assert.equal((await tabList()).active, t3);

    // A locked tab stays; the last tab, once closed, leaves a blank tab in its place.
    send(t3, `tab-lock:${t3}:1`);
    await until((l) => l.tabs[0].locked, 'the tab locked');
    send(t3, 'tab-close');
    await settled(t3);
    assert.deepEqual(ids(await tabList()), [t3]);
    send(t3, `tab-lock:${t3}:0`);
    await until((l) => !l.tabs[0].locked, 'the tab unlocked');
    from = mark();
    send(t3, 'tab-close');
    const blank = await paint(from);
    const after = await tabList();
    assert.deepEqual(after.tabs.map((tab) => [tab.id, tab.newtab, tab.file]), [[blank, true, '']]);
    assert.equal(after.active, blank);
  });

  test('a switch taken back before the new page paints leaves the old tab shown', async () => {
    // The blank tab left behind takes the first document itself.
    const a = (await tabList()).active;
    const shownFirst = document('back-a.md');
    send(a, `open:${shownFirst}`);
    await until((l) => fileOf(l, a) === shownFirst, 'the blank tab showing the document');
    const b = await sendAndPaint(a, `open:${document('back-b.md')}`);
    const c = await sendAndPaint(b, `open:${document('back-c.md')}`);
    await sendAndPaint(c, `tab-activate:${a}`);

    const from = mark();
    const journalStart = app.journal().length;
    send(a, `tab-activate:${b}`);
    const [, serial] = await logged(from, new RegExp(`交接垫底 tab ${b}（等首帧确认 #(\\d+)`));
    send(a, `tab-activate:${a}`);
    await logged(from, new RegExp(`撤销在途交接 tab ${b}（用户显式切回 ${a}）`));
    // B's page paints late: that only counts as an acknowledgement.
    send(b, `tab-painted:${serial}`);
    await logged(from, new RegExp(`首帧确认到达 tab ${b} #${serial}\\n`));
    await settled(a);
    assert.doesNotMatch(logSince(from), /交接完成/);
    assert.equal((await tabList()).active, a);
    const shown = journalSince(journalStart).filter((e) => e.view === viewOf(b) && ['show_below', 'set_visible'].includes(e.call));
    assert.deepEqual(shown.map((e) => e.call === 'show_below' || e.visible), [true, false], 'B shown below A, then hidden');
    assert.ok(!journalSince(journalStart).some((e) => e.view === viewOf(a) && e.call === 'set_visible' && !e.visible),
      'A never hidden');
    await keepOnlyActive();
  });

  test('open-new and open-new-at open the whole path with the page\'s live-edit line', async () => {
    const colon = document('at:3.md');
    const cases = [
      { message: `open-new:${document('new-plain.md')}`, line: 1 },
      { message: `open-new-at:15:${document('new-at.md')}`, line: 15 },
      { message: `open-new-at:0:${document('new-low.md')}`, line: 2 },
      { message: `open-new-at:+7:${colon}`, line: 7, file: colon }
    ];
    let tab = (await tabList()).active;
    for (const { message, line, file } of cases) {
      tab = await sendAndPaint(tab, message);
      if (file) assert.equal(fileOf(await tabList(), tab), file);
      assert.ok((await documentPage(tab)).includes(`window.__mdAutoLiveEdit=${line};`), message);
    }
    const from = mark();
    send(tab, `open-new-at:x:${colon}`);
    await logged(from, new RegExp(`未识别的消息，已忽略: open-new-at:x:${escape(colon)}\\n`));
    await settled(tab);
    assert.equal((await tabList()).tabs.length, 1 + cases.length);

    // A folder (a favourite may be one) shows its folder view in a tab of its own.
    const folder = fs.realpathSync(work);
    const folderTab = await sendAndPaint(tab, `open-new:${folder}`);
    assert.equal(fileOf(await tabList(), folderTab), folder);
    assert.equal((await tabList()).tabs.length, 2 + cases.length);

    // A blank current tab takes the document itself.
    const blank = await sendAndPaint(folderTab, 'tab-new-blank');
    const taken = document('new-taken.md');
    send(blank, `open-new:${taken}`);
    await until((l) => fileOf(l, blank) === taken, 'the blank tab showing the document');
    assert.equal((await tabList()).tabs.length, 3 + cases.length);
    assert.ok((await documentPage(blank)).includes('window.__mdAutoLiveEdit=1;'), 'the live-edit line of the taken document');
    await keepOnlyActive();
  });

  test('back and forward walk the tab\'s documents; a locked tab opens them elsewhere', async () => {
    const [one, two, three] = ['walk-1.md', 'walk-2.md', 'walk-3.md'].map(document);
    const tab = await sendAndPaint((await tabList()).active, `open:${one}`);
    const shows = (file) => until((l) => fileOf(l, tab) === file, `the tab showing ${path.basename(file)}`);
    for (const [message, file] of [[`switch:${two}`, two], [`switch:${three}`, three], ['nav-back', two],
      ['nav-back', one], ['nav-forward', two]]) {
      send(tab, message);
      await shows(file);
    }
    send(tab, `tab-lock:${tab}:1`);
    await until((l) => l.tabs.find((each) => each.id === tab).locked, 'the tab locked');
    const elsewhere = await sendAndPaint(tab, 'nav-back');
    const list = await tabList();
    assert.equal(fileOf(list, elsewhere), one);
    assert.equal(fileOf(list, tab), two);
    await keepOnlyActive();
  });

  test('a dropped Markdown file opens in a tab, a folder in a new process, other files not at all', async () => {
    const tab = (await tabList()).active;
    const text = path.join(work, 'notes.txt');
    fs.writeFileSync(text, 'plain');
    const markdown = document('dropped.md');
    const opened = await (async () => {
      const from = mark();
      app.control(`drop ${tab} ${text}\t${markdown}`);
      return paint(from);
    })();
    assert.equal(fileOf(await tabList(), opened), markdown);

    const journalStart = app.journal().length;
    app.control(`drop ${opened} ${text}`);
    app.control(`drop ${opened} ${work}`);
    await settled(opened);
    const spawned = journalSince(journalStart).filter((e) => e.service === 'process' && e.call === 'spawn');
    assert.deepEqual(spawned.map((e) => e.argv.slice(1)), [[work]]);
    assert.equal((await tabList()).tabs.length, 2);
    await keepOnlyActive();
  });

  test('every form of page message has its effect', async () => {
    const tab = (await tabList()).active;
    const other = await sendAndPaint(tab, `open:${document('forms-other.md')}`);
    await sendAndPaint(other, `tab-activate:${tab}`);
    const file = document('forms-file.md');
    const state = (l) => l.tabs.find((each) => each.id === tab);
    const config = () => JSON.parse(fs.readFileSync(folders.configFile, 'utf8'));
    const evaluated = (script) => (entries) => entries.some((e) => e.call === 'evaluate' && e.script.includes(script));
    const called = (service, call, check = () => true) => (entries) =>
      entries.some((e) => e.service === service && e.call === call && check(e));
    const windowIs = (check) => called('window', 'set_state', check);
    const log = (pattern) => ({ log: pattern });
    const unrecognised = (message) => log(new RegExp(`未识别的消息，已忽略: ${escape(message)}\\n`));
    // Each form with what shows it: the tab list, the journal, the log or the configuration; or, for
    // `quiet`, the journal entry that must not follow.
    const forms = [
      [`tab-lock:${tab}:2`, { tabs: (l) => state(l).locked }],
      [`tab-lock:${tab}:0`, { tabs: (l) => !state(l).locked }],
      [`tab-color:${tab}:Blue`, { tabs: (l) => state(l).color === 'blue' }],
      [`tab-color:${tab}:`, { tabs: (l) => state(l).color === null }],
      ['tab-editing:1', { tabs: (l) => state(l).editing }],
      ['tab-editing:0', { tabs: (l) => !state(l).editing }],
      [`tab-move:${tab}:5`, { tabs: (l) => ids(l).at(-1) === tab }],
      ['tab-new', { journal: evaluated('window.__mdOpenWelcomeDialog&&window.__mdOpenWelcomeDialog();') }],
      [`tab-content-fs:${tab}:1`, { journal: evaluated('window.__mdContentFs&&window.__mdContentFs(true)') }],
      ['tab-parsed', log(new RegExp(`tab-parsed 到达 tab ${tab}\\n`))],
      ['tab-loading', log(new RegExp(`tab-loading 到达 tab ${tab}（`))],
      ['tab-ready', log(new RegExp(`TabReady 到达 tab ${tab}（`))],
      ['tab-painted-loading', unrecognised('tab-painted-loading')],
      [`reveal:${file}`, { journal: called('shell', 'reveal', (e) => e.path === file) }],
      [`copyfile:${file}`, { journal: called('shell', 'clipboard_files') }],
      ['pick-md-file', { journal: called('dialog', 'open_file') }],
      ['pick-app-icon', { journal: called('dialog', 'pick_icon') }],
      ['reset-app-icon', { journal: called('window', 'set_icon') }],
      ['external:https://example.org/x', { journal: called('shell', 'open', (e) => e.target === 'https://example.org/x') }],
      ['external:file:///etc/passwd', log(/外部链接仅允许 http\/https\/mailto，已忽略: file:\/\/\/etc\/passwd\n/)],
      ['title-format-refresh', { journal: called('window', 'set_title') }],
      ['theme-bar:dark', { config: (c) => c.theme === 'dark' }],
      ['theme:light', { config: (c) => c.theme === 'light', journal: called('web_view', 'web_context.set_color_scheme') }],
      ['theme:system', { config: (c) => (c.theme ?? '') === '', journal: (entries) =>
        called('web_view', 'web_context.set_color_scheme', (e) => e.scheme === 'automatic')(entries)
        && evaluated("localStorage.getItem('quelto-theme')")(entries) }],
      ['update-install:/nowhere/setup.exe', log(/\[update\] 安装包不存在: \/nowhere\/setup\.exe\n/)],
      ['export-pdf:#ffffff', { journal: called('dialog', 'save_file') }],
      ['titlebar:max', { journal: windowIs((e) => e.state === 'maximized') }],
      ['titlebar:resize:north', { quiet: called('window', 'begin_resize_north') }],
      // Restored under the pointer: 80 % across the monitor, so 80 % of the 1200 pixels lie left of it.
      ['titlebar:drag', { journal: (entries) => called('window', 'move', (e) => e.state === 'normal'
        && e.normal.join() === [1536 - 960, 8 - 16, 1200, 800].join())(entries) && called('window', 'begin_move')(entries) }],
      ['titlebar:resize:north', { journal: called('window', 'begin_resize_north') }],
      ['titlebar:max', { journal: windowIs((e) => e.state === 'maximized') }],
      ['titlebar:max', { journal: windowIs((e) => e.state === 'normal') }],
      ['titlebar:min', { journal: windowIs((e) => e.state === 'minimized') }],
      ['titlebar:fullscreen', { journal: windowIs((e) => e.state === 'fullscreen') }],
      ['titlebar:fullscreen', { journal: windowIs((e) => e.state === 'minimized') }],
      ['titlebar:pin', { journal: (entries) => called('window', 'set_topmost', (e) => e.topmost)(entries)
        && evaluated('window.__mdTitlebarSetAlwaysOnTop(true)')(entries) }],
      ['titlebar:pin', { journal: called('window', 'set_topmost', (e) => !e.topmost) }],
      ['bogus', unrecognised('bogus')],
      ['tab-ready ', unrecognised('tab-ready ')]
    ];
    for (const [message, effect] of forms) {
      const from = mark();
      const journalStart = app.journal().length;
      send(tab, message);
      if (effect.quiet) {
        await settled(tab);
        assert.ok(!effect.quiet(journalSince(journalStart)), message);
        continue;
      }
      await waitFor(async () => (!effect.tabs || effect.tabs(await tabList()))
        && (!effect.journal || effect.journal(journalSince(journalStart)))
        && (!effect.log || effect.log.test(logSince(from)))
        && (!effect.config || effect.config(config())), { what: `the effect of ${message}`, timeout: DEADLINE });
    }

    // Forms that do nothing leave no trace, not even as unrecognised.
    const from = mark();
    const journalStart = app.journal().length;
    for (const message of ['native-paste', 'open-feedback', `copyfile:${work}/missing.md`, 'tab-close:', `tab-lock:${tab}`])
      send(tab, message);
    await settled(tab);
    assert.doesNotMatch(logSince(from), /未识别的消息/);
    assert.ok(!journalSince(journalStart).some((e) => e.service === 'shell'), 'the clipboard untouched');
    assert.equal((await tabList()).tabs.length, 2);

    // The tab sets: right of a tab, and all others.
    const third = await sendAndPaint(tab, `open:${document('forms-third.md')}`);
    assert.deepEqual(ids(await tabList()), [other, tab, third]);
    await sendAndPaint(third, `tab-activate:${other}`);
    send(other, `tab-close-right:${tab}`);
    await until((l) => ids(l).join() === [other, tab].join(), 'the tab right of the middle one closed');
    send(other, `tab-close-others:${other}`);
    await until((l) => ids(l).join() === String(other), 'the others closed');
  });

  test('a tab closed from another tab\'s strip asks its editing page to write its text before it goes', async () => {
    const FLUSH = "window.__mdFlushBeforeClose&&window.__mdFlushBeforeClose('tab')";
    const tab = (await tabList()).active;
    const editing = await sendAndPaint(tab, `open:${document('close-editing.md')}`);
    send(editing, 'tab-editing:1');
    await until((l) => l.tabs.find((each) => each.id === editing).editing, 'the tab editing');
    await sendAndPaint(editing, `tab-activate:${tab}`);
    const journalStart = app.journal().length;
    send(tab, `tab-close:${editing}`);
    await until((l) => !ids(l).includes(editing), 'the editing tab closed');
    await waitFor(() => journalSince(journalStart).some((e) => e.view === viewOf(editing) && e.call === 'close'),
      { what: 'the closed view gone', timeout: DEADLINE });
    const calls = journalSince(journalStart).filter((e) => e.view === viewOf(editing))
      .map((e) => (e.call === 'evaluate' ? e.script : e.call)).filter((call) => call === FLUSH || call === 'close');
    assert.deepEqual(calls, [FLUSH, 'close'], 'the page was asked first, then its view closed');
  });

  test('the close message asks the editing pages to write their text, then ends the program with 0', async () => {
    const tab = (await tabList()).active;
    send(tab, 'tab-editing:1');
    await until((l) => l.tabs.find((each) => each.id === tab).editing, 'the tab editing');
    const journalStart = app.journal().length;
    send(tab, 'close-window');
    assert.deepEqual(await app.exited, { code: 0, signal: null });
    assert.ok(journalSince(journalStart).some((e) => e.view === viewOf(tab) && e.call === 'evaluate' &&
      e.script === "window.__mdFlushBeforeClose&&window.__mdFlushBeforeClose('window')"), 'the page was asked to write');
  });
});
