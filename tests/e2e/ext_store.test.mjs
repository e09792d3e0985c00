// The extension store in headless Chromium, against a stand-in store on loopback: the settings panel
// lists the store's extensions with their install counts; version 1.0 installs, the panel updates it
// to 1.1 (the old version's files gone, settings the new one no longer declares dropped); then the
// store revokes 1.1, and at the next start the check switches the extension off and the page no
// longer loads it.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { waitFor } from './app_harness.mjs';
import { artifactsDir, launchBrowser, openTabPage, startServer, tempDir } from './harness.mjs';

const shot = (page, name) => page.screenshot({ path: path.join(artifactsDir, `ext-store-${name}.png`) });

function bundle(version, files, settings) {
  const manifest = { id: 'hello', name: { en: 'Hello' }, version, entry: 'main.js', settings };
  return JSON.stringify({ v: 1, id: 'hello', version, files: { 'plugin.json': JSON.stringify(manifest), ...files } });
}

const mark = (version) => `document.documentElement.setAttribute('data-hello', ${JSON.stringify(version)});`;
const BUNDLES = {
  '1.0': bundle('1.0', { 'main.js': mark('1.0'), 'old.js': '// only in 1.0' },
    { greeting: { default: 'hi' }, color: { default: 'red' } }),
  '1.1': bundle('1.1', { 'main.js': mark('1.1') }, { greeting: { default: 'hi' } })
};

// The stand-in store: index, counts, bundles, and the install reports it was sent.
async function startStore() {
  const store = { revoked: [], reports: [] };
  const server = http.createServer((request, response) => {
    const send = (status, body) => {
      response.writeHead(status, { 'content-type': 'application/json', 'content-length': Buffer.byteLength(body) });
      response.end(body);
    };
    if (request.method === 'POST' && request.url === '/api/plugins/track') {
      let body = '';
      request.on('data', (piece) => { body += piece; });
      request.on('end', () => { store.reports.push(JSON.parse(body)); send(200, '{}'); });
      return;
    }
    if (request.url === '/api/plugins.json') {
      const versions = Object.entries(BUNDLES).map(([version, body]) => ({
        version, url: `${store.origin}/b/hello-${version}.json`, size: Buffer.byteLength(body),
        sha256: crypto.createHash('sha256').update(body).digest('hex')
      }));
      return send(200, JSON.stringify({
        v: 1, generated: 'e2e', revoked: store.revoked,
        plugins: [{ id: 'hello', name: { en: 'Hello', de: 'Hallo' }, tagline: 'Says hello', versions }]
      }));
    }
    if (request.url === '/api/plugins/stats.json') return send(200, JSON.stringify({ v: 1, stats: { hello: { total: 12 } } }));
    const found = /^\/b\/hello-(1\.[01])\.json$/.exec(request.url);
    // A tampered store serves a bundle other than the one its index's checksum names.
    if (found) return send(200, store.tampered ? BUNDLES[found[1]] + ' ' : BUNDLES[found[1]]);
    send(404, '{}');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  store.origin = `http://127.0.0.1:${server.address().port}`;
  store.close = () => new Promise((resolve) => server.close(resolve));
  return store;
}

const setup = {};
before(async () => {
  fs.mkdirSync(artifactsDir, { recursive: true });
  setup.workDir = tempDir('quelto-e2e-store-');
  setup.home = tempDir('quelto-e2e-store-home-');
  setup.document = path.join(setup.workDir, 'doc.md');
  fs.writeFileSync(setup.document, '# Doc\n\nbody\n');
  setup.store = await startStore();
  setup.env = { QUELTO_EXT_STORE_URL: `${setup.store.origin}/api/plugins.json` };
  setup.browser = await launchBrowser();
});
after(async () => {
  if (setup.server) await setup.server.stop();
  if (setup.browser) await setup.browser.close();
  if (setup.store) await setup.store.close();
  fs.rmSync(setup.workDir, { recursive: true, force: true });
  fs.rmSync(setup.home, { recursive: true, force: true });
});

const statePath = () => path.join(setup.home, 'roaming', 'quelto', 'plugins-state.json');
const readState = () => (fs.existsSync(statePath()) ? JSON.parse(fs.readFileSync(statePath(), 'utf8')) : {});
const helloDir = () => path.join(setup.home, 'roaming', 'quelto', 'plugins', 'hello');

async function openPage() {
  const { page, errors } = await openTabPage(setup.browser.context, setup.server, { theme: 'light' });
  await page.waitForFunction(() => window.__ipcMessages.includes('tab-ready'));
  return { page, errors };
}

async function openStorePane(page) {
  await page.evaluate(() => window.__mdLoadSettingsJs().then(() => window.__mdOpenSettings()));
  await page.waitForSelector('#__md_set_extensions .__md_ext_list[data-ready="1"]');
  await page.locator('#__md_set_extensions .__md_ext_tab', { hasText: 'Available' }).click();
  return page.locator('.__md_store_row[data-store-ext="hello"]');
}

function api(page, body) {
  return page.evaluate((request) => fetch('/_ext/api', {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(request)
  }).then((response) => response.json()), body);
}

describe('extension store', () => {
  test('lists, installs, updates and, once revoked, switches the extension off', async () => {
    setup.server = await startServer(setup.document, { home: setup.home, env: setup.env });
    const { page, errors } = await openPage();

    let row = await openStorePane(page);
    await row.waitFor();
    assert.match(await row.textContent(), /Hello 1\.1.*Says hello · hello · 12 installs/);
    assert.equal(await row.locator('.__md_store_install').textContent(), 'Install');
    await shot(page, 'list');

    // A refused install is said in the interface language, not as the route's code.
    setup.store.tampered = true;
    await row.locator('.__md_store_install').click();
    await page.waitForSelector('#__md_toasts :text("Installation failed: the download does not match the store\'s checksum")');
    setup.store.tampered = false;
    assert.equal(readState().plugins?.hello, undefined, 'nothing installed');

    const installed = await api(page, { op: 'install_from_store', id: 'hello', version: '1.0' });
    assert.equal(installed.ok, true, JSON.stringify(installed));
    assert.equal(installed.version, '1.0');
    assert.ok(fs.existsSync(path.join(helloDir(), 'old.js')));
    for (const [key, value] of [['greeting', 'hello there'], ['color', 'blue']]) {
      assert.equal((await api(page, { op: 'setting_set', id: 'hello', key, value })).ok, true);
    }
    await waitFor(() => setup.store.reports.length === 1, { what: 'the install report' });
    assert.deepEqual(Object.keys(setup.store.reports[0]).sort(), ['device', 'id', 'os', 'v', 'version']);
    assert.match(setup.store.reports[0].device, /^[0-9a-f]{64}$/);

    await page.keyboard.press('Escape');
    await page.reload();
    await page.waitForFunction(() => window.__ipcMessages.includes('tab-ready'));
    await page.waitForSelector('html[data-hello="1.0"]');
    row = await openStorePane(page);
    await row.locator('.__md_store_install', { hasText: 'Update' }).waitFor();
    assert.match(await row.textContent(), /Update from 1\.0 to 1\.1/);
    await row.locator('.__md_store_install').click();
    await page.waitForSelector('#__md_toasts :text("Hello updated to 1.1")');
    await row.locator('.__md_store_current').waitFor();
    await shot(page, 'updated');

    assert.ok(!fs.existsSync(path.join(helloDir(), 'old.js')), 'the old version\'s file is gone');
    const entry = readState().plugins.hello;
    assert.equal(entry.installed_version, '1.1');
    assert.deepEqual(entry.settings, { greeting: 'hello there' });
    assert.deepEqual(fs.readdirSync(path.dirname(helloDir())), ['hello']);
    await page.keyboard.press('Escape');
    await page.reload();
    await page.waitForSelector('html[data-hello="1.1"]');
    assert.deepEqual(errors, []);
    await page.close();
    await setup.server.stop();
    setup.server = null;

    // The store revokes 1.1; six hours after the last check the next start applies that.
    setup.store.revoked = [{ id: 'hello', versions: ['1.1'], reason: { en: 'broken build' } }];
    const state = readState();
    state.store_checked_at = Math.floor(Date.now() / 1000) - 6 * 3600;
    fs.writeFileSync(statePath(), JSON.stringify(state));
    setup.server = await startServer(setup.document, { home: setup.home, env: setup.env });
    await waitFor(() => readState().plugins.hello.enabled === false, { what: 'the revocation applied at start' });
    assert.equal(readState().plugins.hello.revoked, 'broken build');

    const second = await openPage();
    assert.deepEqual(await second.page.evaluate(() => (window.__mdExts || []).map((ext) => ext.id)), []);
    await second.page.waitForTimeout(300);
    assert.equal(await second.page.evaluate(() => document.documentElement.getAttribute('data-hello')), null);
    await second.page.evaluate(() => window.__mdLoadSettingsJs().then(() => window.__mdOpenSettings()));
    const revokedRow = second.page.locator('.__md_ext_row[data-ext="hello"]');
    await revokedRow.waitFor();
    assert.match(await revokedRow.textContent(), /Withdrawn from the store and disabled: broken build/);
    assert.equal(await revokedRow.locator('input.__md_toggle').isChecked(), false);
    await revokedRow.scrollIntoViewIfNeeded();
    await shot(second.page, 'revoked');
    await second.page.close();
  });
});
