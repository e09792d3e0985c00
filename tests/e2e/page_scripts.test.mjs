// The scripts of ui/ as text: the registry of window globals (ui/page-globals.json) says exactly what
// each script defines and reads, every global of ours that a script reads has an owner, and every
// message key a script names literally stands in all nine language tables. The translation script,
// which needs no page, runs here too.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { fileURLToPath } from 'node:url';

const ui = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'ui');
const registry = JSON.parse(fs.readFileSync(path.join(ui, 'page-globals.json'), 'utf8'));
const tables = Object.fromEntries(fs.readdirSync(path.join(ui, 'i18n')).filter((name) => name.endsWith('.json'))
  .map((name) => [name.slice(0, -5), JSON.parse(fs.readFileSync(path.join(ui, 'i18n', name), 'utf8'))]));

// Every script of ours under ui/, named by its path without ".js": the page scripts, the common UI's
// parts, the editor, the comparison and welcome pages, the extensions and the bundle entries.
function scriptsUnder(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) return entry.name === 'node_modules' ? [] : scriptsUnder(full);
    return entry.name.endsWith('.js') ? [full] : [];
  });
}
const scripts = Object.fromEntries(scriptsUnder(ui)
  .map((file) => [path.relative(ui, file).slice(0, -3), fs.readFileSync(file, 'utf8')]));

const names = (text, pattern) => [...text.matchAll(pattern)].map((match) => match[1]);
const sorted = (list) => [...new Set(list)].sort();

// Our globals: "__" names, the editor's and the snippets' objects and the extension SDK. Assigned as
// window.__x = …; read as window.__x, or named as a hook in a string ('__mdX').
const OURS = String.raw`__\w+|Quelto\w+|quelto\b`;
function globalsOf(text) {
  const defines = sorted(names(text, new RegExp(String.raw`window\.(${OURS})\s*=(?!=)`, 'g')));
  const reads = sorted([...names(text, new RegExp(String.raw`window\.(${OURS})`, 'g')), ...names(text, /['"](__md[A-Z]\w*)['"]/g)])
    .filter((name) => !defines.includes(name));
  return { defines, reads };
}

// The globals read that no script defines, the native side does not set and no later part is awaited for.
function unowned(entries, { native, awaited }) {
  const defined = new Set(entries.flatMap((entry) => entry.defines));
  return sorted(entries.flatMap((entry) => entry.reads)).filter((name) => !defined.has(name) && !(name in native) && !(name in awaited));
}

describe('page scripts', () => {
  test('the registry lists exactly the globals each script defines and reads', () => {
    assert.deepEqual(Object.keys(registry.scripts).sort(), Object.keys(scripts).sort());
    for (const [name, text] of Object.entries(scripts)) {
      assert.deepEqual(globalsOf(text), registry.scripts[name], `${name}.js`);
    }
  });

  test('every global read is defined by a script, set by the native side or awaited from a later part; one owner each', () => {
    const entries = Object.values(registry.scripts);
    assert.deepEqual(unowned(entries, registry), []);
    const defined = new Set(entries.flatMap((entry) => entry.defines));
    const read = new Set(entries.flatMap((entry) => entry.reads));
    for (const name of Object.keys(registry.awaited)) {
      assert.ok(read.has(name), `${name} is awaited but no script reads it`);
      assert.ok(!defined.has(name), `${name} is awaited but a script defines it`);
    }
    // One owner each, but for the hooks a later script takes over on purpose.
    const owners = (name) => Object.entries(registry.scripts).filter(([, entry]) => entry.defines.includes(name)).length;
    assert.deepEqual([...defined].filter((name) => owners(name) > 1).sort(), Object.keys(registry.redefined).sort());
    // A hook that a script reads and nothing defines is found, whichever way the script names it.
    for (const planted of ['window.__mdPlanted()', "hook('__mdPlanted')", 'if (window.QueltoPlanted) go();']) {
      const name = planted.match(/(__mdPlanted|QueltoPlanted)/)[1];
      assert.deepEqual(unowned([...entries, globalsOf(planted)], registry), [name], planted);
    }
  });

  test('every message key a script names stands in all nine language tables', () => {
    const groups = new Set(Object.keys(tables.en).map((key) => key.split('.')[0]));
    // Held by the zh-CN and English tables only: the other languages show it through the English
    // fallback of the merged table the page gets.
    const englishFallback = new Set(['settingsPanel.extInstalls']);
    assert.equal(Object.keys(tables).length, 9);
    for (const [name, text] of Object.entries(scripts)) {
      const keys = names(text, /'([a-z][A-Za-z0-9]*(?:\.[A-Za-z0-9]+)+)'/g).filter((key) => groups.has(key.split('.')[0]));
      for (const key of keys) {
        for (const [lang, table] of Object.entries(tables)) {
          if (englishFallback.has(key) && lang !== 'en' && lang !== 'zh-CN') continue;
          assert.equal(typeof table[key], 'string', `${name}.js names ${key}, missing in ${lang}`);
        }
      }
    }
  });

  test('the translation script looks keys up, fills placeholders literally and marks elements', () => {
    const window = { __i18n: { greet: 'Hi {name}, {name}! {n} of {count}', price: 'Costs {sum}', 'a.b': 'dotted' } };
    vm.runInNewContext(scripts['preview/scripts/i18n'], { window });
    const cases = [
      [['missing'], 'missing'],
      [['constructor'], 'constructor'],
      [['greet', { name: 'Ann', count: 3 }], 'Hi Ann, Ann! {n} of 3'],
      [['price', { sum: '$& and $1' }], 'Costs $& and $1'],
      [['greet', { name: '{count}', count: 2 }], 'Hi {count}, {count}! {n} of 2'],
      [['{x.y} {xzy} {(}', { 'x.y': 'dot', '(': 'paren' }], 'dot {xzy} paren']
    ];
    for (const [args, text] of cases) assert.equal(window.__t(...args), text, JSON.stringify(args));
    delete window.__i18n;
    assert.equal(window.__t('a.b', { a: 1 }), 'a.b', 'without a table the key is the text');
    window.__i18n = { 'a.b': 'dotted' };

    const element = (attributes) => ({
      attributes, textContent: '',
      getAttribute(name) { return name in this.attributes ? this.attributes[name] : null; },
      setAttribute(name, value) { this.attributes[name] = value; }
    });
    const text = element({ 'data-i18n': 'a.b' });
    const attribute = element({ 'data-i18n-attr': 'title:a.b' });
    const threeParts = element({ 'data-i18n-attr': 'title:a:b' });
    const all = [text, attribute, threeParts];
    window.__applyI18n({ querySelectorAll: (selector) => all.filter((e) => e.getAttribute(selector.slice(1, -1)) !== null) });
    assert.equal(text.textContent, 'dotted');
    assert.equal(attribute.attributes.title, 'dotted');
    assert.equal(threeParts.attributes.title, undefined);
  });
  // The failure texts the routes send, as the server's sources write them (a "{}" filled with a
  // sample, a cause added after ": " where one may follow): the page must know each one's form and
  // say it by a message key whose values the form fills, or a changed text would reach the user
  // untranslated.
  test('every failure text of the routes the page shows has its form, its message key and its values', () => {
    const root = path.join(ui, '..');
    const sources = [
      ...['editor_api', 'exports', 'live', 'settings', 'history'].map((folder) => path.join('src', 'server', folder)),
      path.join('bastle', 'updater'), path.join('bastle', 'update'), path.join('bastle', 'feedback')
    ].flatMap((folder) => fs.readdirSync(path.join(root, folder)).filter((name) => /\.(?:cpp|h)$/.test(name))
      .map((name) => path.join(folder, name)))
      .concat(['single_download.cpp', 'multi_download.cpp', 'editor_bundle_download.cpp', 'engine_fetch.cpp', 'mirror_errors.h']
        .map((name) => `src/engines/${name}`));
    const logged = /fmt::print|stderr|debug_log|^\s*\/\/|"\[/;
    // A literal, and whether a cause follows it after ": " (with_cause, caused) or a detail is appended.
    const literal = /(with_cause\(|caused\()?"((?:[^"\\\n]|\\.)*[^\x00-\x7f](?:[^"\\\n]|\\.)*)"/g;
    const texts = sources.flatMap((file) => fs.readFileSync(path.join(root, file), 'utf8').split('\n')
      .filter((line) => !logged.test(line)).flatMap((line) => [...line.matchAll(literal)]))
      .filter(([, , text]) => !text.startsWith('{}'))  // a text made of another one, checked below
      .map(([, caused, text]) => text.replaceAll('{}', '12345678') + (caused ? ': the cause' : /[:：] ?$/.test(text) ? 'the detail' : ''));
    assert.ok(texts.length >= 50, texts.join('\n'));
    const composed = 'sha256 校验失败（期望 12345678…，实际 abcdef01…）——服务器上的安装包可能已重新构建，请重试；' +
      '若仍失败，请到官网下载页手动下载；服务器上已有更新的版本 v2.1.0，请重新检查更新后重试';
    const window = { __mdUi: { t: (key, values) => ({ key, values }) } };
    vm.runInNewContext(scripts['preview/scripts/common-ui/route-failures'], { window });
    for (const text of [...texts, composed]) {
      const said = window.__mdUi.errorText(text);
      assert.notEqual(said, text, `the page does not know "${text}"`);
      if (typeof said === 'string') continue;  // the detail alone, which the toast's own words frame
      assert.ok(said.key in tables.en, said.key);
      for (const name of names(tables.en[said.key], /\{(\w+)\}/g)) {
        assert.ok(said.values[name], `${said.key} lacks {${name}} from "${text}"`);
      }
    }
    assert.deepEqual({ ...window.__mdUi.errorText(composed).values }, { msg: '', expected: '12345678', actual: 'abcdef01', version: '2.1.0' });
    assert.equal(window.__mdUi.errorText('something else: 保存失败: x'), 'something else: 保存失败: x');
    // A refused replacement of a read-only document, after the save's and the restore's prefixes.
    for (const text of ['保存失败: 文件只读', '写入文件失败：文件只读']) {
      assert.equal(window.__mdUi.errorText(text).key, 'serverMsg.fileReadOnly', text);
    }
    // The extension store's install codes: the whole code, alone or before ": " and a detail.
    const codes = [['sha-mismatch', 'settingsPanel.extFailChecksum', {}], ['client: timed out', 'settingsPanel.extFailDownload', { msg: 'timed out' }],
      ['bad-path: ../x', 'settingsPanel.extFailDamaged', { code: 'bad-path: ../x' }], ['mismatch', 'settingsPanel.extFailDamaged', { code: 'mismatch' }],
      ['write-failed: disk full', 'settingsPanel.extFailWrite', { msg: 'disk full' }]];
    for (const [code, key, values] of codes) {
      const said = window.__mdUi.errorText(code);
      assert.deepEqual([said.key, { ...said.values }], [key, { msg: '', ...values }], code);
    }
    assert.equal(window.__mdUi.errorText('clients'), 'clients');
  });

  // A download that no source gave: the reasons in the interface language, each once, and the
  // addresses only in the detail, each with what its source did.
  test('a failed download says why in the interface language and keeps the sources as its detail', () => {
    const a = 'https://cdn.example/gh/highlightjs/cdn-release@11.9.0/build/highlight.min.js';
    const c = 'http://127.0.0.1:8080/ajax/libs/highlight.js/11.9.0/highlight.min.js';
    const site = 'https://site.example/static/highlight.min.js';
    const failed = `下载 highlight.min.js 失败: ${a}: 内容校验失败（非完整引擎文件）；${c}: 下载过慢: Operation too slow；` +
      `${site}: 内容校验失败（非完整引擎文件）`;
    const said = (language, text) => {
      const table = tables[language];
      const t = (key, values) => table[key].replace(/\{(\w+)\}/g, (whole, name) => (values && name in values ? values[name] : whole));
      const window = { __mdUi: { t } };
      vm.runInNewContext(scripts['preview/scripts/common-ui/route-failures'], { window });
      return [window.__mdUi.errorText(text), window.__mdUi.errorDetail(text)];
    };
    assert.deepEqual(said('en', failed), [
      "Every download source failed for highlight.min.js: The file is not the engine's expected file; The source was too slow",
      `${a}: The file is not the engine's expected file\n${c}: The source was too slow\n${site}: The file is not the engine's expected file`]);
    assert.deepEqual(said('de', `下载失败: ${a}: HTTP 404 Not Found；${site}: 响应为空`), [
      'Alle Downloadquellen sind fehlgeschlagen: HTTP 404 Not Found; Die Quelle hat nichts geliefert',
      `${a}: HTTP 404 Not Found\n${site}: Die Quelle hat nichts geliefert`]);
    for (const language of Object.keys(tables)) {
      const [text, detail] = said(language, failed);
      assert.doesNotMatch(text, /https?:|内容校验失败/, language);
      assert.match(detail, /^https:\/\/cdn\.example\//, language);
    }
    assert.deepEqual(said('en', '写入失败: disk full'), ['The download could not be stored: disk full', '']);
  });
});
