// The page scripts as text: the registry of window globals (ui/preview/page-globals.json) says
// exactly what each script defines and reads, every global read has an owner, and every message key
// a script names literally stands in all nine language tables. The translation script, which needs
// no page, runs here too.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { fileURLToPath } from 'node:url';

const ui = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'ui');
const scriptsDir = path.join(ui, 'preview', 'scripts');
const registry = JSON.parse(fs.readFileSync(path.join(ui, 'preview', 'page-globals.json'), 'utf8'));
const scripts = Object.fromEntries(fs.readdirSync(scriptsDir).filter((name) => name.endsWith('.js'))
  .map((name) => [name.slice(0, -3), fs.readFileSync(path.join(scriptsDir, name), 'utf8')]));
const tables = Object.fromEntries(fs.readdirSync(path.join(ui, 'i18n')).filter((name) => name.endsWith('.json'))
  .map((name) => [name.slice(0, -5), JSON.parse(fs.readFileSync(path.join(ui, 'i18n', name), 'utf8'))]));

const names = (text, pattern) => [...text.matchAll(pattern)].map((match) => match[1]);
const sorted = (list) => [...new Set(list)].sort();

// Assigned as window.__x = …; read as window.__x, or named as a hook in a string ('__mdX').
function globalsOf(text) {
  const defines = sorted(names(text, /window\.(__\w+)\s*=(?!=)/g));
  const reads = sorted([...names(text, /window\.(__\w+)/g), ...names(text, /['"](__md[A-Z]\w*)['"]/g)])
    .filter((name) => !defines.includes(name));
  return { defines, reads };
}

describe('page scripts', () => {
  test('the registry lists exactly the globals each script defines and reads', () => {
    assert.deepEqual(Object.keys(registry.scripts).sort(), Object.keys(scripts).sort());
    for (const [name, text] of Object.entries(scripts)) {
      assert.deepEqual(globalsOf(text), registry.scripts[name], `${name}.js`);
    }
  });

  test('every global read is defined by a script, set by the native side or awaited from a later part', () => {
    const entries = Object.values(registry.scripts);
    const defined = new Set(entries.flatMap((entry) => entry.defines));
    const read = new Set(entries.flatMap((entry) => entry.reads));
    for (const name of read) {
      assert.ok(defined.has(name) || name in registry.native || name in registry.awaited, `${name} has no owner`);
    }
    for (const name of Object.keys(registry.awaited)) {
      assert.ok(read.has(name), `${name} is awaited but no script reads it`);
      assert.ok(!defined.has(name), `${name} is awaited but a script defines it`);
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
    vm.runInNewContext(scripts.i18n, { window });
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
});
