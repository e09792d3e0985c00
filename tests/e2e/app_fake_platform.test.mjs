// The real program under the fake platform: the window's placement on the monitors, the browser
// profile slots, the output file, the error page, the pages' messages and the exit by closing.
import { describe, test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { tempDir } from './harness.mjs';
import { startApp, userFolders, waitFor } from './app_harness.mjs';

const work = tempDir('quelto-app-doc-');
after(() => fs.rmSync(work, { recursive: true, force: true }));

function documentFile(name, text = '# Heading of the test\n\nSome text.\n') {
  const file = path.join(work, name);
  fs.writeFileSync(file, text);
  return file;
}

const windowCreated = (app) => app.journal().find((e) => e.service === 'window' && e.call === 'create');
const browserCreated = (app) => app.journal().find((e) => e.service === 'web_view' && e.call === 'web_context.create');

describe('the program under the fake platform', { concurrency: 1 }, () => {
  test('a fresh window is centred at the default size; closing it ends with 0, saves the placement and the opening',
    async () => {
    const folders = userFolders();
    const document = documentFile('fresh.md');
    const app = await startApp(document, { folders });
    try {
      assert.deepEqual(windowCreated(app).normal, [360, 140, 1200, 800]);
      app.control('resize 900 650');
      app.control('move 40 30');
      app.control('close');
      assert.deepEqual(await app.exited, { code: 0, signal: null });
      const saved = JSON.parse(fs.readFileSync(folders.configFile, 'utf8'));
      assert.equal(saved.window_width, 900);
      assert.equal(saved.window_height, 650);
      assert.equal(saved.window_x, 40);
      assert.equal(saved.window_y, 30);
      assert.equal(saved.window_maximized, false);
      assert.equal(saved.window_mon_x, 0);
      const library = JSON.parse(fs.readFileSync(path.join(path.dirname(folders.configFile), 'library.json'), 'utf8'));
      assert.deepEqual(library.history.map((entry) => entry.path), [fs.realpathSync(document)]);
    } finally {
      await app.stop();
      folders.remove();
    }
  });

  test('the saved place is used while its monitor is connected, else the window is centred', async () => {
    const config = { window_width: 1000, window_height: 700, window_x: 2000, window_y: 50 };
    const cases = [
      { monitors: '1920x1080+0+0,2560x1440+1920+0', normal: [2000, 50, 1000, 700] },
      { monitors: '1920x1080+0+0', normal: [460, 190, 1000, 700] }
    ];
    for (const { monitors, normal } of cases) {
      const folders = userFolders({ config });
      const app = await startApp(documentFile('placed.md'), { folders, env: { QUELTO_FAKE_MONITORS: monitors } });
      try {
        assert.deepEqual(windowCreated(app).normal, normal, monitors);
      } finally {
        await app.stop();
        folders.remove();
      }
    }
  });

  test('a maximised window reopens maximised on its monitor and its views follow resizes', async () => {
    const config = { window_width: 1000, window_height: 700, window_maximized: true, window_mon_x: 1920, window_mon_y: 0 };
    const folders = userFolders({ config });
    const app = await startApp(documentFile('max.md'), {
      folders, env: { QUELTO_FAKE_MONITORS: '1920x1080+0+0,2560x1440+1920+0' }
    });
    try {
      const created = windowCreated(app);
      assert.equal(created.state, 'maximized');
      assert.deepEqual(created.client, [1920, 0, 2560, 1440]);
      app.control('state normal');
      await waitFor(() => app.journal().some((e) => e.call === 'set_bounds' && e.bounds[2] === 1000),
        { what: 'the view resized to the normal window' });
      app.control('close');
      assert.equal((await app.exited).code, 0);
      const saved = JSON.parse(fs.readFileSync(folders.configFile, 'utf8'));
      assert.equal(saved.window_maximized, false);
      assert.equal(saved.window_width, 1000);
    } finally {
      await app.stop();
      folders.remove();
    }
  });

  test('a second process takes profile slot 2; ended temporary profiles go, live ones stay', async () => {
    const folders = userFolders();
    const dead = path.join(folders.webviewBase, 'temp-4194305');
    const live = path.join(folders.webviewBase, `temp-${process.pid}`);
    for (const folder of [dead, live]) fs.mkdirSync(folder, { recursive: true });
    const first = await startApp(documentFile('one.md'), { folders });
    const second = await startApp(documentFile('two.md'), { folders });
    try {
      assert.equal(browserCreated(first).user_data_dir, folders.webviewBase);
      assert.equal(browserCreated(second).user_data_dir, path.join(folders.webviewBase, 'instances', '2'));
      assert.equal(fs.existsSync(dead), false);
      assert.equal(fs.existsSync(live), true);
    } finally {
      await second.stop();
      await first.stop();
    }
    // Slot 1 is free again once its process has ended.
    const third = await startApp(documentFile('three.md'), { folders });
    try {
      assert.equal(browserCreated(third).user_data_dir, folders.webviewBase);
    } finally {
      await third.stop();
      folders.remove();
    }
  });

  test('MD_HTML and MD_HTML_OUTPUT write the rendered page to a file', async () => {
    const named = path.join(work, 'named-output.html');
    const cases = [
      { env: { MD_HTML: '1' }, file: path.join(work, 'out.html'), doc: 'out.md' },
      { env: { MD_HTML_OUTPUT: named, MD_HTML: '1' }, file: named, doc: 'named.md' }
    ];
    for (const { env, file, doc } of cases) {
      const folders = userFolders();
      const app = await startApp(documentFile(doc), { folders, env });
      try {
        const page = fs.readFileSync(file, 'utf8');
        assert.match(page, /Heading of the test<\/h1>/);
        assert.match(app.output.stderr, /\] 已输出 HTML: /);
      } finally {
        await app.stop();
        folders.remove();
      }
    }
  });

  test('a document that can no longer be read shows the error page with its path escaped', async () => {
    const folders = userFolders();
    const file = documentFile('<b>&x.md');
    const app = await startApp(file, { folders });
    try {
      fs.rmSync(file);
      const reload = await app.fetch('/_reload', { method: 'POST', headers: { 'x-quelto-tab': '1' } });
      assert.equal(reload.status, 200);
      const page = await (await app.fetch('/?tab=1')).text();
      assert.match(page, /<body style="color:red; padding:40px;">/);
      // Said in the interface language; the log keeps its own line.
      assert.ok(page.includes(`Cannot read the file: ${work}/&lt;b&gt;&amp;x.md`), page);
      assert.ok(!page.includes('<b>&x.md'));
      assert.ok(app.output.stderr.includes(`无法读取文件: ${work}/<b>&x.md`), app.output.stderr);
    } finally {
      await app.stop();
      folders.remove();
    }
  });

  test('the page\'s messages reach the shell, and its close message ends the program', async () => {
    const folders = userFolders();
    const app = await startApp(documentFile('messages.md'), { folders });
    try {
      app.control('message 1 tab-parsed');
      app.control('message 1 tab-ready');
      app.control('message 1 no-such-message');
      await waitFor(() => app.output.stderr.includes('[IPC] 未识别的消息，已忽略: no-such-message'),
        { what: 'the unknown message logged' });
      assert.match(app.output.stderr, /\[tab\] tab-parsed 到达 tab 1\n/);
      assert.match(app.output.stderr, /\[tab\] TabReady 到达 tab 1（pending 在册: false）/);
      app.control('message 1 titlebar:close');
      assert.equal((await app.exited).code, 0);
    } finally {
      await app.stop();
      folders.remove();
    }
  });

  test('the system\'s request to open addresses shows each local Markdown file in turn', async () => {
    const folders = userFolders();
    const spaced = documentFile('with space.md');
    const second = documentFile('second.md');
    const app = await startApp(documentFile('first.md'), { folders });
    try {
      const url = (file) => 'file://' + file.split('/').map(encodeURIComponent).join('/');
      app.control(`open-urls ${url(spaced)} https://example.invalid/remote.md file://server/share/x.md ${url(second)}`);
      const titles = () => app.journal().filter((e) => e.service === 'window' && e.call === 'set_title').map((e) => e.title);
      await waitFor(() => titles().length === 2, { what: 'two documents shown' });
      assert.deepEqual(titles(), [`${spaced} - quelto`, `${second} - quelto`]);
    } finally {
      await app.stop();
      folders.remove();
    }
  });

  test('a session that holds the started document twice shows its last tab of it', async () => {
    const folders = userFolders({ config: { ui: { tabs_enabled: true } } });
    const twice = fs.realpathSync(documentFile('twice.md'));
    const other = fs.realpathSync(documentFile('other.md'));
    const tab = (file) => ({ path: file, locked: false, color: null });
    fs.writeFileSync(path.join(path.dirname(folders.configFile), 'session.json'),
      JSON.stringify({ version: 1, tabs: [tab(twice), tab(other), tab(twice)], active: 1 }));
    const app = await startApp(twice, { folders });
    try {
      const list = await (await app.fetch('/_tabs')).json();
      assert.deepEqual(list.tabs.map((each) => each.file), [twice, other, twice]);
      assert.equal(list.active, list.tabs[2].id);
    } finally {
      await app.stop();
      folders.remove();
    }
  });

  test('the colour behind the pages follows a dark desktop and then the page\'s theme choice', async () => {
    const folders = userFolders();
    const app = await startApp(documentFile('colours.md'), { folders, env: { QUELTO_FAKE_DESKTOP_COLOR_SCHEME: 'dark' } });
    try {
      const created = app.journal().find((e) => e.service === 'web_view' && e.call === 'create');
      assert.equal(created.background, '#1e1e1eff', 'no white flash on a dark desktop');
      app.control('message 1 theme:light');
      const painted = () => app.journal().filter((e) => e.service === 'web_view' && e.call === 'set_background_color');
      await waitFor(() => painted().length === 1, { what: 'the light background' });
      assert.equal(painted()[0].color, '#ffffffff');
    } finally {
      await app.stop();
      folders.remove();
    }
  });

  test('a theme change reaches the hidden tabs\' views and the views made after it', async () => {
    const folders = userFolders({ config: { theme: 'dark', ui: { tabs_enabled: true } } });
    const app = await startApp(documentFile('shown.md'), { folders });
    try {
      const views = () => app.journal().filter((e) => e.service === 'web_view' && e.call === 'create');
      const painted = () => app.journal().filter((e) => e.service === 'web_view' && e.call === 'set_background_color');
      app.control(`message 1 open-new:${documentFile('second.md')}`);
      await waitFor(() => views().length === 2, { what: 'the second tab\'s view' });
      assert.deepEqual(views().map((view) => view.background), ['#1e1e1eff', '#1e1e1eff']);

      app.control('message 1 theme:light');
      await waitFor(() => painted().length === 2, { what: 'both views painted light' });
      assert.deepEqual(painted().map((entry) => [entry.view, entry.color]).sort(),
        views().map((view) => [view.view, '#ffffffff']).sort());

      app.control(`message 1 open-new:${documentFile('third.md')}`);
      await waitFor(() => views().length === 3, { what: 'the third tab\'s view' });
      assert.equal(views()[2].background, '#ffffffff', 'a view made after the change takes the new colour');
    } finally {
      await app.stop();
      folders.remove();
    }
  });
});
