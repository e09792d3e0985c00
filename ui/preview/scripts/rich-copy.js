// Rich-text copy: a selection of the document goes to the clipboard as HTML that carries its look
// (the computed styles written onto the elements, so word processors and mail keep it) and, as the
// plain text, as Markdown: the source lines of the blocks when whole blocks are selected, else the
// selected markup turned into Markdown. The context menu's "Copy As" offers Markdown, rich text
// with local images embedded, and the HTML source.
(function () {
  'use strict';
  var ui = window.__mdUi;
  if (!ui || window.__mdExportStatic) return;

  var MAX_EMBEDDED = 10 * 1024 * 1024;  // bytes of local images embedded into one copy
  var STYLES = ['color', 'background-color', 'font-weight', 'font-style', 'font-family', 'font-size',
    'text-decoration-line', 'text-align', 'white-space', 'padding', 'border-top', 'border-right', 'border-bottom',
    'border-left', 'border-collapse', 'border-radius', 'margin-top', 'margin-bottom', 'list-style-type'];
  // Inherited properties are written where they change, and on the outermost elements.
  var INHERITED = { 'color': 1, 'font-weight': 1, 'font-style': 1, 'font-family': 1, 'font-size': 1, 'text-align': 1,
    'white-space': 1, 'list-style-type': 1, 'border-collapse': 1 };
  var SKIPPED = /^(0px|none|normal|auto|transparent|rgba\(0, 0, 0, 0\)|0px none .*|start|separate)$/;

  // ---- what is selected ----
  function documentRange() {
    var selection = document.getSelection();
    if (!selection || selection.isCollapsed || !selection.rangeCount) return null;
    var range = selection.getRangeAt(0);
    var inside = range.commonAncestorContainer;
    var el = inside.nodeType === 1 ? inside : inside.parentElement;
    if (!el || !document.body.contains(el) || ui.chrome(el)) return null;
    if (el.closest('input, textarea, [contenteditable="true"], [contenteditable="plaintext-only"], .cm-editor')) return null;
    return range;
  }

  function topBlockOf(node) { return window.__mdBlocks ? window.__mdBlocks.of(node) : null; }

  // ---- HTML ----
  // What the page adds to the document and a copy leaves out.
  function strip(root) {
    var extra = root.querySelectorAll('script, style, button, [id^="__md_"], .__md_le_block, .__md_fold_mark');
    for (var i = 0; i < extra.length; i++) if (extra[i].parentNode) extra[i].parentNode.removeChild(extra[i]);
    return root;
  }

  function inlineStyle(from, to) {
    var computed = getComputedStyle(from);
    var outer = !from.parentElement || from.parentElement === document.body || from.parentElement.classList.contains('md-chunk');
    var parent = outer ? null : getComputedStyle(from.parentElement);
    var text = '';
    STYLES.forEach(function (name) {
      var value = computed.getPropertyValue(name);
      if (!value || (parent && INHERITED[name] && parent.getPropertyValue(name) === value)) return;
      if (!INHERITED[name] && SKIPPED.test(value)) return;
      text += name + ':' + value + ';';
    });
    if (text) to.setAttribute('style', text);
    to.removeAttribute('class');
    to.removeAttribute('data-md-line');
    if (to.tagName === 'IMG') to.setAttribute('src', from.src);  // absolute, so it loads where it is pasted
    if (to.tagName === 'A' && from.href) to.setAttribute('href', from.href);
  }

  // The selected nodes as a detached element. With styles, every element carries its computed look,
  // and the elements the selection lies in (up to its block) wrap it, so a word of a bold run stays bold.
  function selectedElement(range, styled) {
    var fragment = range.cloneContents();
    if (styled) {
      var originals = [];
      var root = range.commonAncestorContainer;
      var walker = document.createTreeWalker(root, NodeFilter.SHOW_ELEMENT);
      for (var node = walker.nextNode(); node; node = walker.nextNode()) if (range.intersectsNode(node)) originals.push(node);
      var copies = fragment.querySelectorAll('*');
      if (copies.length === originals.length) {
        for (var i = 0; i < copies.length; i++) inlineStyle(originals[i], copies[i]);
      }
    }
    var wrapped = fragment;
    var block = topBlockOf(range.commonAncestorContainer);
    for (var el = range.commonAncestorContainer; el && el !== document.body; el = el.parentNode) {
      if (el.nodeType !== 1 || !block || !block.contains(el) || el.classList.contains('md-chunk')) continue;
      var shell = el.cloneNode(false);
      if (styled) inlineStyle(el, shell);
      shell.appendChild(wrapped);
      wrapped = shell;
    }
    var holder = document.createElement('div');
    holder.appendChild(wrapped);
    return strip(holder);
  }

  // ---- Markdown ----
  function textBetween(startNode, startOffset, endNode, endOffset) {
    var range = document.createRange();
    range.setStart(startNode, startOffset);
    range.setEnd(endNode, endOffset);
    return range.toString();
  }

  // The source lines of the selected blocks when the selection takes them whole, else null.
  function sourceOfBlocks(range) {
    var source = typeof window.__mdShownSource === 'function' ? window.__mdShownSource() : null;
    var first = topBlockOf(range.startContainer);
    var last = topBlockOf(range.endContainer);
    if (source === null || !first || !last) return null;
    var before = textBetween(first, 0, range.startContainer, range.startOffset);
    var after = textBetween(range.endContainer, range.endOffset, last, last.childNodes.length);
    if (before.trim() || after.trim()) return null;
    var lines = source.split('\n');
    var start = window.__mdBlocks.lineOf(first);
    var end = window.__mdBlocks.range(last, lines).end;
    if (!(start > 0)) return null;
    return lines.slice(start - 1, end).map(function (line) { return line.replace(/\r$/, ''); }).join('\n');
  }

  function markdownOf(range) {
    var whole = sourceOfBlocks(range);
    if (whole !== null) return whole;
    var convert = window.__mdHtmlToMarkdown;
    var text = typeof convert === 'function' ? String(convert(selectedElement(range, false).innerHTML) || '').trim() : '';
    return text || range.toString();
  }

  // ---- copying ----
  document.addEventListener('copy', function (event) {
    var range = documentRange();
    if (!range || !event.clipboardData) return;
    event.clipboardData.setData('text/html', selectedElement(range, true).innerHTML);
    event.clipboardData.setData('text/plain', markdownOf(range));
    event.preventDefault();
  });

  // Local images become data addresses, so that the copy shows them wherever it is pasted.
  function embedImages(holder) {
    var budget = MAX_EMBEDDED;
    var images = Array.prototype.filter.call(holder.querySelectorAll('img[src]'), function (img) {
      return new URL(img.getAttribute('src'), location.href).origin === location.origin;
    });
    return Promise.all(images.map(function (img) {
      return fetch(img.getAttribute('src')).then(function (response) { return response.ok ? response.blob() : null; })
        .then(function (blob) {
          if (!blob || blob.size > budget) return;
          budget -= blob.size;
          return new Promise(function (resolve) {
            var reader = new FileReader();
            reader.onload = function () { img.setAttribute('src', String(reader.result)); resolve(); };
            reader.onerror = function () { resolve(); };
            reader.readAsDataURL(blob);
          });
        }).catch(function () {});
    })).then(function () { return holder; });
  }

  function failed(error) {
    ui.toast(ui.t('previewMenu.copyRichFailed', { msg: String((error && error.message) || error) }), 'error');
  }

  function writeText(text, doneKey) {
    navigator.clipboard.writeText(text).then(function () { ui.toast(ui.t(doneKey), 'success', 1500); }, failed);
  }

  function copyRich(range, markdown) {
    embedImages(selectedElement(range, true)).then(function (holder) {
      return navigator.clipboard.write([new ClipboardItem({
        'text/html': new Blob([holder.innerHTML], { type: 'text/html' }),
        'text/plain': new Blob([markdown], { type: 'text/plain' })
      })]);
    }).catch(failed);
  }

  // Markdown of the in-place editor, copied as the page shows it ('rich') or as its HTML ('html'): it is
  // rendered and laid out out of sight for as long as its look is read.
  window.__mdCopyMarkdownAs = function (markdown, kind) {
    return fetch('/_edit/render', {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ content: markdown })
    }).then(ui.jsonAnswer).then(function (answer) {
      if (!answer.ok || typeof answer.html !== 'string') throw new Error(answer.error || 'render');
      var stage = ui.el('div');
      stage.style.cssText = 'position: fixed; left: -10000px; top: 0; width: 800px;';
      var body = new DOMParser().parseFromString(answer.html, 'text/html').body;
      while (body.firstChild) stage.appendChild(body.firstChild);
      document.body.appendChild(stage);
      var range = document.createRange();
      range.selectNodeContents(stage);
      try {
        if (kind === 'html') writeText(selectedElement(range, false).innerHTML, 'previewMenu.copyHtmlSrcDone');
        else copyRich(range, markdown);
      } finally {
        stage.parentNode.removeChild(stage);
      }
    }).catch(failed);
  };

  window.__mdCopyMoreItems = function () {
    var range = documentRange();
    if (!range || !navigator.clipboard) return [];
    return [
      { key: 'previewMenu.copyMd', run: function () { writeText(markdownOf(range), 'previewMenu.copyMdDone'); } },
      { key: 'previewMenu.copyRichHtml', run: function () { copyRich(range, markdownOf(range)); } },
      { key: 'previewMenu.copyHtmlSrc', run: function () { writeText(selectedElement(range, false).innerHTML, 'previewMenu.copyHtmlSrcDone'); } }
    ];
  };
})();
