// The split editor's save writes the editor's line-feed text with the line ends the file had: lines
// the writer left alone keep theirs, a changed line keeps the end of the line it replaced, and new
// lines take the file's usual end. The page script runs here without a page.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { fileURLToPath } from 'node:url';

const script = fs.readFileSync(path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'ui', 'preview',
  'scripts', 'line-ends.js'), 'utf8');
const window = {};
vm.runInNewContext(script, { window });
const { restore } = window.__mdLineEnds;

// What the editor makes of a file's text: every line break a line feed.
const inEditor = (text) => text.replace(/\r\n?/g, '\n');

describe('line ends of a saved text', () => {
  test('an unchanged text is written back byte for byte', () => {
    for (const file of ['', 'one', 'a\nb\n', 'a\r\nb\r\n', 'a\r\nb', 'a\rb\r', 'a\r\nb\nc\rd', '\r\n\n\r\n', 'x\r\r\ny\n']) {
      assert.equal(restore(file, inEditor(file)), file, JSON.stringify(file));
    }
  });

  test('only the bytes the writer changed change', () => {
    const cases = [
      // [file, the editor's text after the edit, the bytes written]
      ['a\nb\n', 'a\nB\n', 'a\nB\n'],
      ['one word\r\nsecond\r\nlast', 'one WORD\nsecond\nlast', 'one WORD\r\nsecond\r\nlast'],
      ['a\r\nb\r\n', 'a\nnew\nb\n', 'a\r\nnew\r\nb\r\n'],
      ['a\r\nb\r\n', 'a\nb\nappended', 'a\r\nb\r\nappended'],
      ['a\r\nb', 'a\nb\nc', 'a\r\nb\r\nc'],  // the last line without an end gains the usual one
      ['a\rb\r', 'a\nB\n', 'a\rB\r'],
      ['a\r\nb\r\n', '', ''],
      ['', 'new\nfile\n', 'new\nfile\n'],  // a new file: line feeds
      // Mixed ends: each line keeps its own; a changed line the end of the line it replaced.
      ['a\r\nb\nc\r\n', 'a\nB\nc\n', 'a\r\nB\nc\r\n'],
      ['1\r\n2\n3\r\n4\r\n', '1\nnew\n2\n4\n', '1\r\nnew\r\n2\n4\r\n'],
      ['a\r\nb\nc\r\nd', 'a\nb\nc\nd\ne', 'a\r\nb\nc\r\nd\r\ne'],
      ['head\n' + 'x\r\n'.repeat(5) + 'mid\n' + 'y\r\n'.repeat(5) + 'tail\n',
        'head\nadded\n' + 'x\n'.repeat(5) + 'mid\n' + 'y\n'.repeat(4) + 'tail\n',
        'head\nadded\r\n' + 'x\r\n'.repeat(5) + 'mid\n' + 'y\r\n'.repeat(4) + 'tail\n']
    ];
    for (const [file, edited, written] of cases) {
      assert.equal(JSON.stringify(restore(file, edited)), JSON.stringify(written), JSON.stringify([file, edited]));
    }
  });
});
