// Turns pasted rich text (HTML) into Markdown: headings, paragraphs, emphasis, code, links, images,
// nested and task lists, quotes, rules and tables. What has no Markdown form keeps its text.
(function () {
  'use strict';
  var SKIPPED = /^(SCRIPT|STYLE|META|LINK|TITLE|HEAD|TEMPLATE|NOSCRIPT|svg)$/i;
  var BLOCKS = /^(P|DIV|SECTION|ARTICLE|MAIN|HEADER|FOOTER|ASIDE|NAV|FIGURE|FIGCAPTION|DL|DT|DD|ADDRESS|CENTER)$/;

  function collapse(text) { return text.replace(/[ \t\r\n\f]+/g, ' '); }

  // Inline content of a node, as one line of Markdown (line breaks only from <br>).
  function inline(node) {
    var out = '';
    node.childNodes.forEach(function (child) { out += inlineNode(child); });
    return out;
  }

  function wrapped(marker, node) {
    var text = inline(node);
    var trimmed = text.trim();
    if (!trimmed) return text;
    var lead = text.slice(0, text.length - text.replace(/^\s+/, '').length);
    var tail = text.slice(text.replace(/\s+$/, '').length);
    return lead + marker + trimmed + marker + tail;
  }

  function codeSpan(text) {
    var longest = 0;
    (text.match(/`+/g) || []).forEach(function (run) { longest = Math.max(longest, run.length); });
    var fence = new Array(longest + 2).join('`');
    var pad = /^`|`$/.test(text) ? ' ' : '';
    return fence + pad + text + pad + fence;
  }

  function inlineNode(node) {
    if (node.nodeType === 3) return collapse(node.nodeValue);
    if (node.nodeType !== 1 || SKIPPED.test(node.nodeName)) return '';
    var style = (node.getAttribute('style') || '').replace(/\s+/g, '');
    switch (node.nodeName) {
      case 'BR': return '  \n';
      case 'STRONG': case 'B': return wrapped('**', node);
      case 'EM': case 'I': case 'CITE': return wrapped('*', node);
      case 'DEL': case 'S': case 'STRIKE': return wrapped('~~', node);
      case 'MARK': return wrapped('==', node);
      case 'CODE': case 'KBD': case 'SAMP': return codeSpan(node.textContent);
      case 'A': {
        var href = node.getAttribute('href') || '';
        var label = inline(node).trim();
        if (!href || /^javascript:/i.test(href)) return label;
        return '[' + (label || href) + '](' + href.replace(/ /g, '%20').replace(/\)/g, '%29') + ')';
      }
      case 'IMG': {
        var src = node.getAttribute('src') || '';
        return src ? '![' + (node.getAttribute('alt') || '') + '](' + src.replace(/ /g, '%20') + ')' : '';
      }
      case 'INPUT': return '';
      case 'SPAN':
        if (/font-weight:(bold|[6-9]00)/i.test(style)) return wrapped('**', node);
        if (/font-style:italic/i.test(style)) return wrapped('*', node);
        return inline(node);
      default:
        return BLOCKS.test(node.nodeName) ? ' ' + inline(node) + ' ' : inline(node);
    }
  }

  // ---- blocks ----
  function tableMarkdown(table) {
    var rows = Array.prototype.filter.call(table.querySelectorAll('tr'), function (row) { return row.closest('table') === table; });
    if (!rows.length) return '';
    var cells = rows.map(function (row) {
      return Array.prototype.map.call(row.children, function (cell) {
        return inline(cell).replace(/\s*\n\s*/g, ' ').trim().replace(/\|/g, '\\|');
      });
    });
    var width = Math.max.apply(null, cells.map(function (row) { return row.length; }));
    var line = function (row) {
      var full = row.slice();
      while (full.length < width) full.push('');
      return '| ' + full.join(' | ') + ' |';
    };
    var out = [line(cells[0]), line(new Array(width).fill('---'))];
    cells.slice(1).forEach(function (row) { out.push(line(row)); });
    return out.join('\n');
  }

  function listMarkdown(list, depth) {
    var ordered = list.nodeName === 'OL';
    var number = parseInt(list.getAttribute('start'), 10) || 1;
    var lines = [];
    Array.prototype.forEach.call(list.children, function (item) {
      if (item.nodeName !== 'LI') return;
      var box = item.querySelector(':scope > input[type="checkbox"], :scope > p > input[type="checkbox"]');
      var marker = ordered ? (number++) + '. ' : '- ';
      if (box) marker += box.checked || box.hasAttribute('checked') ? '[x] ' : '[ ] ';
      var pad = new Array(depth + 1).join('   ');
      var text = '';
      var nested = [];
      item.childNodes.forEach(function (child) {
        if (child.nodeName === 'UL' || child.nodeName === 'OL') nested.push(listMarkdown(child, depth + 1));
        else text += child.nodeType === 1 && child.nodeName === 'P' ? ' ' + inline(child) + ' ' : inlineNode(child);
      });
      lines.push(pad + marker + text.trim().replace(/\n/g, '\n' + pad + '   '));
      nested.forEach(function (block) { if (block) lines.push(block); });
    });
    return lines.join('\n');
  }

  function blocks(node) {
    var out = [];
    var pending = '';
    function flush() {
      var text = pending.replace(/[ \t]+\n/g, '  \n').trim();
      if (text) out.push(text);
      pending = '';
    }
    node.childNodes.forEach(function (child) {
      var block = blockOf(child);
      if (block === null) { pending += inlineNode(child); return; }
      flush();
      if (block) out.push(block);
    });
    flush();
    return out.join('\n\n');
  }

  // The Markdown of a block element, '' for an empty one, null for inline content.
  function blockOf(node) {
    if (node.nodeType !== 1) return null;
    if (SKIPPED.test(node.nodeName)) return '';
    var name = node.nodeName;
    var heading = /^H([1-6])$/.exec(name);
    if (heading) {
      var title = inline(node).trim();
      return title ? new Array(Number(heading[1]) + 1).join('#') + ' ' + title : '';
    }
    switch (name) {
      case 'PRE': {
        var code = node.querySelector('code');
        var language = /(?:language|lang)-([\w+#-]+)/.exec((code && code.className) || node.className || '');
        var text = node.textContent.replace(/\n$/, '');
        var fence = /```/.test(text) ? '~~~~' : '```';
        return fence + (language ? language[1] : '') + '\n' + text + '\n' + fence;
      }
      case 'UL': case 'OL': return listMarkdown(node, 0);
      case 'BLOCKQUOTE': {
        var inner = blocks(node);
        return inner ? inner.split('\n').map(function (line) { return line ? '> ' + line : '>'; }).join('\n') : '';
      }
      case 'HR': return '---';
      case 'TABLE': return tableMarkdown(node);
      default:
        if (!BLOCKS.test(name) && name !== 'BODY' && name !== 'HTML') return null;
        return blocks(node);
    }
  }

  window.__mdHtmlToMarkdown = function (html) {
    var body = new DOMParser().parseFromString(String(html || ''), 'text/html').body;
    return body ? blocks(body).replace(/\n{3,}/g, '\n\n').trim() : '';
  };
})();
