// The support library as its user meets it: the pending update's notice, its verified download and
// the hand-over to the installer; feedback with an attachment, signed; a reply shown as a notice until
// it is acknowledged. The maker's site and feedback service are stand-ins on loopback.
import { describe, test, after } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { artifactsDir, launchBrowser, openTabPage, startServer, tempDir } from './harness.mjs';
import { DEBUG_PORT_ENV, attachToApp, startApp, userFolders, waitFor } from './app_harness.mjs';

const DEADLINE = 90000;
const KEY = 'f'.repeat(16) + '0123456789abcdef'.repeat(3);

const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');
const hmac = (key, text) => crypto.createHmac('sha256', key).update(text).digest('hex');
const GOOD = Buffer.alloc(3 * 1024 * 1024, 'q');
const TAMPERED = Buffer.alloc(3 * 1024 * 1024, 'z');

const work = tempDir('quelto-support-');
after(() => fs.rmSync(work, { recursive: true, force: true }));

// What the feedback service signs for each endpoint, recomputed from the body it received.
function signText(endpoint, body) {
  const ids = `${body.legacy_id}|${body.hw_id}|`;
  const stamp = `${body.nonce}|${body.ts}`;
  const attached = (body.attachments || []).map((a) => {
    const data = Buffer.from(a.data.slice(a.data.indexOf(',') + 1), 'base64');
    return sha256(`${a.name}|${a.mime}|${data.length}|${sha256(data)}`);
  });
  const digest = attached.length ? `|${sha256(attached.join('\n'))}` : '';
  if (endpoint === '/messages') return ids + stamp;
  if (endpoint === '/read') return `${ids}${sha256(body.reply_ids.join(','))}|${stamp}`;
  if (endpoint === '/submit') {
    return `${ids}${body.edition}|${body.app_version}|${body.kind}|${sha256(body.content)}|${sha256(body.contact ?? '')}|` +
      `${body.client_open_count}|${stamp}${digest}`;
  }
  return `${ids}${body.thread_id}|${sha256(body.content)}|${stamp}${digest}`;
}

// The maker's site and its feedback service in one stand-in.
function startSite() {
  const site = { installer: GOOD, key: KEY, accepted: [], refused: 0 };
  site.server = http.createServer((request, response) => {
    let chunks = [];
    request.on('data', (chunk) => chunks.push(chunk));
    request.on('end', () => {
      const send = (status, body, type = 'application/json') => {
        response.writeHead(status, { 'Content-Type': type, 'Content-Length': body.length });
        response.end(body);
      };
      if (request.url === '/api/latest.json') {
        return send(200, Buffer.from(JSON.stringify({ version: '2.0.32', pro_version: '2.0.32', sha256_pro: sha256(GOOD) })));
      }
      if (request.url.startsWith('/download/')) return send(200, site.installer, 'application/octet-stream');
      if (request.url.startsWith('/feedback/device/')) {
        const endpoint = request.url.slice('/feedback/device'.length);
        const body = JSON.parse(Buffer.concat(chunks).toString('utf8'));
        if (body.sig !== hmac(site.key, signText(endpoint, body))) {
          site.refused++;
          return send(401, Buffer.from(JSON.stringify({ success: false, error: 'bad signature' })));
        }
        site.accepted.push({ endpoint, body });
        if (endpoint === '/messages') {
          return send(200, Buffer.from(JSON.stringify({ success: true, feedback_threads: [
            { id: 't-1', content: 'my idea', replies: [{ id: 'r-1', content: 'Thanks, it is planned.' }] }] })));
        }
        return send(200, Buffer.from(JSON.stringify({ success: true })));
      }
      send(404, Buffer.from('none'), 'text/plain');
    });
  });
  return new Promise((resolve) => site.server.listen(0, '127.0.0.1', () => {
    site.url = `http://127.0.0.1:${site.server.address().port}`;
    resolve(site);
  }));
}


function offeredConfig(site) {
  return {
    last_update_check_ts: Math.floor(Date.now() / 1000),
    update_available_version: '2.0.32',
    update_setup_url: `${site.url}/download/quelto-setup-pro-2.0.32.exe`,
    update_setup_sha256: sha256(GOOD)
  };
}

const siteEnv = (site) => ({ QUELTO_SITE_URL: site.url, QUELTO_FEEDBACK_URL: `${site.url}/feedback/device`, QUELTO_FEEDBACK_KEY: KEY });

describe('the support library in the page', { concurrency: 1 }, () => {
  test('update: a tampered installer fails its checksum, the real one downloads with progress and goes to the installer',
    async () => {
      const site = await startSite();
      const folders = userFolders({ config: offeredConfig(site) });
      const file = path.join(work, 'update.md');
      fs.writeFileSync(file, '# Update\n');
      const app = await startApp(file, { folders, platform: 'linux', env: { ...DEBUG_PORT_ENV, ...siteEnv(site) } });
      const { browser, page } = await attachToApp(app, folders);
      const updateDir = path.join(folders.local, 'quelto', 'update');
      const installer = path.join(updateDir, 'quelto-setup-pro-2.0.32.exe');
      try {
        const notice = page.locator('#__md_notice_update');
        await notice.waitFor({ timeout: DEADLINE });
        assert.match(await notice.textContent(), /2\.0\.32/);

        site.installer = TAMPERED;
        await notice.getByRole('button', { name: 'Install now' }).click();
        // Said in the interface language, the two digests' starts kept.
        await waitFor(async () => (await notice.textContent()).includes('The installer does not match its checksum'),
          { what: 'the checksum failure' });
        assert.match(await notice.textContent(), /expected [0-9a-f]{8}…, got [0-9a-f]{8}…/);
        assert.doesNotMatch(await notice.textContent(), /[\u4e00-\u9fff]/);
        assert.equal(fs.existsSync(installer), false);
        assert.equal(fs.existsSync(`${installer}.part`), false);

        site.installer = GOOD;
        const seen = [];
        page.on('request', (request) => { if (request.url().endsWith('/_update/status')) seen.push(request.url()); });
        await notice.getByRole('button', { name: 'Retry download' }).click();
        // On Linux the Windows installer cannot run: once downloaded, the notice says so and where the
        // file is, never that the program closes to install it, and offers no install.
        await waitFor(async () => (await notice.textContent()).includes('cannot run on this system'), { what: 'the download' });
        assert.ok(seen.length >= 1, 'the page polled the status');
        assert.equal(sha256(fs.readFileSync(installer)), sha256(GOOD));
        const text = await notice.textContent();
        assert.doesNotMatch(text, /closes during installation/);
        assert.ok(text.includes(installer) || text.includes(fs.realpathSync(installer)), text);
        assert.deepEqual(await notice.locator('.__md_notice_buttons button').allTextContents(), ['Download manually']);
        fs.mkdirSync(artifactsDir, { recursive: true });
        await page.screenshot({ path: path.join(artifactsDir, 'support-update-refused.png') });
      } finally {
        await browser.close().catch(() => {});
        await app.stop();
        folders.remove();
        site.server.close();
      }
    });

  test('update notice: it closes, stays clear of the engine offers and lies under menus', async () => {
    const file = path.join(work, 'corner.md');
    fs.writeFileSync(file, ['# Corner', '', '```js', 'const a = 1;', '```', '', '$$x^2$$', ''].join('\n'));
    const folders = userFolders({ config: offeredConfig({ url: 'http://127.0.0.1:9' }) });
    const server = await startServer(file, { home: folders.home });
    const browser = await launchBrowser();
    try {
      const { page, errors } = await openTabPage(browser.context, server);
      const notice = page.locator('#__md_notice_update');
      await notice.waitFor();
      await page.waitForSelector('#__md_engine_offer_highlight');
      await page.waitForSelector('#__md_engine_offer_katex');
      await page.waitForTimeout(300);  // the corner has settled
      await page.screenshot({ path: path.join(artifactsDir, 'support-notice-corner.png') });
      // Every control in the corner is the topmost thing where it is drawn.
      const covered = await page.evaluate(() => [...document.querySelectorAll('.__md_engine_offer button, #__md_notices button')]
        .filter((button) => {
          const box = button.getBoundingClientRect();
          return document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2) !== button;
        }).map((button) => button.textContent));
      assert.deepEqual(covered, []);
      // A menu opened over the notice (the Tools submenu, say) is drawn above it.
      const onTop = await page.evaluate(() => {
        const box = document.getElementById('__md_notice_update').getBoundingClientRect();
        window.__mdUi.menu([{ key: 'feedback.title', run() {} }], box.left + 20, box.top + 10);
        const item = document.querySelector('#__md_menu .__md_menu_item').getBoundingClientRect();
        return !!document.elementFromPoint(item.left + item.width / 2, item.top + item.height / 2).closest('#__md_menu');
      });
      assert.ok(onTop, 'the menu is above the notice');
      await page.keyboard.press('Escape');

      await notice.locator('.__md_notice_close').click();
      await notice.waitFor({ state: 'detached' });
      await page.reload();
      await page.waitForSelector('#__md_engine_offer_highlight');
      assert.equal(await page.$('#__md_notice_update'), null, 'closed for this version');
      assert.deepEqual(errors, []);
    } finally {
      await browser.close();
      await server.stop();
      folders.remove();
    }
  });

  test('update-install: only the verified offered installer reaches the platform', async () => {
    const site = await startSite();
    const folders = userFolders({ config: offeredConfig(site) });
    const updateDir = path.join(folders.local, 'quelto', 'update');
    fs.mkdirSync(updateDir, { recursive: true });
    const installer = path.join(updateDir, 'quelto-setup-pro-2.0.32.exe');
    const other = path.join(updateDir, 'other.exe');
    fs.writeFileSync(installer, TAMPERED);
    const file = path.join(work, 'install.md');
    fs.writeFileSync(file, '# Install\n');
    const app = await startApp(file, { folders, env: siteEnv(site) });
    const launches = () => app.journal().filter((e) => e.service === 'installer');
    try {
      const refusals = () => (app.output.stderr.match(/拒绝非下载目录内的安装路径/g) || []).length;
      app.control(`message 1 update-install:${installer}`);
      await waitFor(() => refusals() === 1, { what: 'the tampered installer refused' });
      // Written only now: the start-up clean-up of the update folder removes files it does not know.
      fs.writeFileSync(other, GOOD);
      app.control(`message 1 update-install:${other}`);
      await waitFor(() => refusals() === 2, { what: 'the installer not offered refused' });
      assert.equal(launches().length, 0);
      fs.writeFileSync(installer, GOOD);
      app.control(`message 1 update-install:${installer}`);
      await waitFor(() => launches().length === 1, { what: 'the launch' });
      assert.deepEqual(launches()[0], { service: 'installer', call: 'launch', path: fs.realpathSync(installer), verb: 'runas', parameters: '/S' });
    } finally {
      await app.stop();
      folders.remove();
      site.server.close();
    }
  });

  test('feedback: a signed submission with an attachment, a reply as a notice until acknowledged', async () => {
    const site = await startSite();
    const folders = userFolders();
    const file = path.join(work, 'feedback.md');
    fs.writeFileSync(file, '# Feedback\n');
    const attachment = path.join(work, 'screen.png');
    fs.writeFileSync(attachment, Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex'));
    const app = await startApp(file, { folders, platform: 'linux', env: { ...DEBUG_PORT_ENV, ...siteEnv(site) } });
    const { browser, page } = await attachToApp(app, folders);
    try {
      await page.waitForFunction(() => typeof window.__mdOpenFeedback === 'function', null, { timeout: DEADLINE });
      const submit = async (text) => {
        await page.evaluate(() => { window.__mdOpenFeedback(); });
        const dialog = page.locator('#__md_dialog_feedback');
        await dialog.locator('textarea').fill(text);
        await dialog.locator('input[type=file]').setInputFiles(attachment);
        await dialog.getByRole('button', { name: 'Send' }).click();
        return dialog;
      };
      await submit('The outline could fold.');
      await page.locator('.__md_toast_success').waitFor({ timeout: DEADLINE });
      const sent = site.accepted.filter((a) => a.endpoint === '/submit');
      assert.equal(sent.length, 1);
      assert.equal(sent[0].body.attachments[0].name, 'screen.png');
      assert.equal(sent[0].body.content, 'The outline could fold.');

      site.key = 'a'.repeat(64);  // the service no longer shares the program's key
      const dialog = await submit('Another idea to send.');
      await waitFor(async () => (await dialog.textContent()).includes('bad signature'), { what: 'the refusal' });
      assert.equal(site.refused, 1);
      site.key = KEY;
      await page.keyboard.press('Escape');

      // The first notices request started the refresh; the reply shows from the next page on.
      await waitFor(() => site.accepted.some((a) => a.endpoint === '/messages'), { what: 'the refresh' });
      await waitFor(async () => {
        await page.reload();
        return page.locator('.__md_feedback_notice').waitFor({ timeout: 3000 }).then(() => true, () => false);
      }, { what: 'the reply notice' });
      assert.match(await page.locator('.__md_feedback_notice').textContent(), /it is planned/);
      await page.locator('.__md_feedback_notice').getByRole('button', { name: 'Got it' }).click();
      await waitFor(() => site.accepted.some((a) => a.endpoint === '/read' && a.body.reply_ids[0] === 'r-1'), { what: 'the receipt' });
      await page.reload();
      await page.waitForFunction(() => typeof window.__mdOpenFeedback === 'function', null, { timeout: DEADLINE });
      await page.waitForTimeout(500);
      assert.equal(await page.locator('.__md_feedback_notice').count(), 0);
    } finally {
      await browser.close().catch(() => {});
      await app.stop();
      folders.remove();
      site.server.close();
    }
  });
});
