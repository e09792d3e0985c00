// Several processes of the program: a document already open is handed to its instance, and the
// records through which instances find each other outlive no process that crashed.
import { describe, test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { tempDir } from './harness.mjs';
import { runToExit, startApp, userFolders, waitFor } from './app_harness.mjs';

const work = tempDir('quelto-instances-doc-');
after(() => fs.rmSync(work, { recursive: true, force: true }));

function documentFile(name) {
  const file = path.join(work, name);
  fs.writeFileSync(file, '# Instances\n');
  return file;
}

const liveFolder = (folders) => path.join(folders.local, 'quelto', 'live');
const recordFile = (folders, port) => path.join(liveFolder(folders), `${port}.json`);
const readRecord = (folders, port) => JSON.parse(fs.readFileSync(recordFile(folders, port), 'utf8'));
const modeOf = (file) => fs.statSync(file).mode & 0o777;

describe('single instance', { concurrency: 1 }, () => {
  test('a second start of an open document brings its window forward and ends with 0', async () => {
    const folders = userFolders();
    const document = documentFile('shared.md');
    const first = await startApp(document, { folders });
    try {
      const record = await waitFor(() => fs.existsSync(recordFile(folders, first.port)) && readRecord(folders, first.port),
        { what: 'the instance record' });
      assert.ok(record.hwnd > 0);
      assert.equal(record.md_file, fs.realpathSync(document));
      assert.equal(modeOf(liveFolder(folders)), 0o700);
      assert.equal(modeOf(recordFile(folders, first.port)), 0o600);

      const second = await runToExit([document], { folders });
      assert.equal(second.code, 0, second.stderr);
      assert.ok(!second.journal.some((e) => e.service === 'window' && e.call === 'create'), 'no second window');
      assert.ok(second.journal.some((e) => e.service === 'window' && e.call === 'bring_to_front' && e.handle === record.hwnd));
      await waitFor(() => first.output.stderr.includes('[instance] 窗口已被另一实例唤到前台'), { what: 'the activation' });
      for (const text of [first.output.stderr, second.stderr, second.stdout])
        assert.ok(!text.includes(record.token), 'the token is never logged');

      first.control('close');
      assert.deepEqual(await first.exited, { code: 0, signal: null });
      assert.deepEqual(fs.readdirSync(liveFolder(folders)), [], 'the exit removes the record');
    } finally {
      await first.stop();
      folders.remove();
    }
  });

  test('a crashed instance loses its record at the next start; a slow live one keeps it', async () => {
    const folders = userFolders();
    // A live process whose port takes connections and never answers.
    const silent = net.createServer(() => {});
    await new Promise((resolve) => silent.listen(0, '127.0.0.1', resolve));
    const silentRecord = recordFile(folders, silent.address().port);
    const crashed = await startApp(documentFile('crashed.md'), { folders });
    let next = null;
    try {
      await waitFor(() => fs.existsSync(recordFile(folders, crashed.port)), { what: 'the record' });
      crashed.child.kill('SIGKILL');
      await crashed.exited;
      assert.ok(fs.existsSync(recordFile(folders, crashed.port)), 'kill -9 leaves the record');
      fs.writeFileSync(silentRecord, JSON.stringify({ pid: process.pid, port: silent.address().port,
        token: 'a'.repeat(64), md_file: '/elsewhere.md' }), { mode: 0o600 });

      next = await startApp(documentFile('next.md'), { folders });
      assert.ok(!fs.existsSync(recordFile(folders, crashed.port)), 'the dead instance\'s record is gone');
      assert.ok(fs.existsSync(silentRecord), 'a live instance that did not answer in time keeps its record');
      assert.ok(fs.existsSync(recordFile(folders, next.port)));
    } finally {
      await crashed.stop();
      if (next) await next.stop();
      silent.close();
      folders.remove();
    }
  });
});

describe('starting and ending', { concurrency: 1 }, () => {
  test('two starts at once both serve, each on a port of its own', async () => {
    // Large documents keep both starts in their first render, between choosing a port and binding it.
    const big = (name) => {
      const file = path.join(work, name);
      fs.writeFileSync(file, '# Large\n\n' + 'Some words of a paragraph here.\n\n'.repeat(320000));
      return file;
    };
    const runs = [{ folders: userFolders(), document: big('large-1.md') }, { folders: userFolders(), document: big('large-2.md') }];
    // No PORT: both search from the first port up.
    const apps = await Promise.allSettled(runs.map(({ folders, document }) => startApp(document, { folders, env: { PORT: undefined } })));
    try {
      for (const app of apps) assert.equal(app.status, 'fulfilled', String(app.reason));
      const [first, second] = apps.map((app) => app.value);
      assert.notEqual(first.port, second.port);
      for (const app of [first, second]) assert.equal((await app.fetch('/_tabs')).status, 200);
      // Without a display the banner's one address is the one that opens the page, and it names no window.
      const address = /URL: +(\S+)/.exec(first.output.stdout)[1];
      const opened = await fetch(address, { redirect: 'manual' });
      assert.equal(opened.status, 303, address);
      const cookie = opened.headers.get('set-cookie').split(';')[0];
      assert.equal((await fetch(new URL(opened.headers.get('location'), address), { headers: { cookie } })).status, 200);
      assert.ok(!first.output.stdout.includes('window'), first.output.stdout);
    } finally {
      for (const app of apps) if (app.status === 'fulfilled') await app.value.stop();
      for (const { folders } of runs) folders.remove();
    }
  });

  test('SIGTERM and SIGINT end the program as closing its window does', async () => {
    for (const signal of ['SIGTERM', 'SIGINT']) {
      const folders = userFolders();
      const document = documentFile(`signalled-${signal}.md`);
      const app = await startApp(document, { folders });
      try {
        await waitFor(() => fs.existsSync(recordFile(folders, app.port)), { what: 'the instance record' });
        app.child.kill(signal);
        assert.deepEqual(await app.exited, { code: 0, signal: null }, app.output.stderr);
        assert.deepEqual(fs.readdirSync(liveFolder(folders)), [], 'no record holds the token');
        const saved = JSON.parse(fs.readFileSync(folders.configFile, 'utf8'));
        assert.ok(saved.window_width > 0, JSON.stringify(saved));
        const library = JSON.parse(fs.readFileSync(path.join(path.dirname(folders.configFile), 'library.json'), 'utf8'));
        assert.deepEqual(library.history.map((entry) => entry.path), [fs.realpathSync(document)]);
      } finally {
        await app.stop();
        folders.remove();
      }
    }
  });
});

describe('tabs across processes and runs', { concurrency: 1 }, () => {
  const tabsOn = { ui: { tabs_enabled: true } };
  const tabFiles = async (app) => {
    const answer = await (await app.fetch('/_tabs')).json();
    return { files: answer.tabs.map((tab) => tab.file), active: answer.tabs.find((tab) => tab.active)?.file };
  };

  test('a document handed over while the running start\'s browser fails at its start still opens', async () => {
    const folders = userFolders({ config: tabsOn });
    // The first start's browser gives up when the test says so, after the second start has come.
    const gate = path.join(folders.home, 'browser-gives-up');
    const browser = path.join(folders.home, 'failing-browser');
    fs.writeFileSync(browser, `#!/bin/sh\nwhile [ ! -e '${gate}' ]; do sleep 0.05; done\necho 'no display to open' >&2\nexit 1\n`,
      { mode: 0o755 });
    const first = await startApp(documentFile('first-start.md'), {
      folders, platform: 'linux', env: { QUELTO_CHROMIUM: browser, QUELTO_UDF_RESET: '1' }
    });
    const handed = documentFile('handed-over.md');
    const secondStart = startApp(handed, { folders });
    let second;
    try {
      // A hand-over to the first start would end the second at once.
      const early = await Promise.race([secondStart.then(() => 'window', () => 'ended'),
        new Promise((resolve) => setTimeout(resolve, 5000, 'waiting'))]);
      assert.equal(early, 'waiting', 'the second start waits for the first one\'s window');
      fs.writeFileSync(gate, '');
      assert.equal((await first.exited).code, 1);
      // The browser's own last words say why it gave up.
      assert.match(first.output.stderr, /exited with code 1; its last error output:\nno display to open/);
      second = await secondStart;
      // Its own window shows it (beside the first start's document, from the session that one saved).
      const { active } = await tabFiles(second);
      assert.equal(active, fs.realpathSync(handed));
    } finally {
      fs.writeFileSync(gate, '');
      await first.stop();
      if (second) await second.stop();
      else await secondStart.then((app) => app.stop(), () => {});
      folders.remove();
    }
  });

  test('another document opens in the running window, and its tabs come back at the next start', async () => {
    const folders = userFolders({ config: tabsOn });
    const [one, two] = [documentFile('one.md'), documentFile('two.md')].map((file) => fs.realpathSync(file));
    const first = await startApp(one, { folders });
    let restored = null;
    try {
      await waitFor(() => fs.existsSync(recordFile(folders, first.port)), { what: 'the instance record' });
      const second = await runToExit([two], { folders });
      assert.equal(second.code, 0, second.stderr);
      assert.ok(!second.journal.some((e) => e.service === 'window' && e.call === 'create'), 'no second window');
      await waitFor(async () => (await tabFiles(first)).files.length === 2, { what: 'the handed document\'s tab' });
      // The new page reports its first frame; the switch to it completes.
      first.control('message 2 tab-painted:1');
      await waitFor(async () => (await tabFiles(first)).active === two, { what: 'the handed document as the active tab' });
      assert.deepEqual((await tabFiles(first)).files, [one, two]);

      first.control('close');
      assert.deepEqual(await first.exited, { code: 0, signal: null });
      restored = await startApp(null, { folders });
      assert.deepEqual(await tabFiles(restored), { files: [one, two], active: two });
    } finally {
      await first.stop();
      if (restored) await restored.stop();
      folders.remove();
    }
  });
});
