// The document's text, block by block: what find and word count read.
(function () {
  'use strict';
  var ui = window.__mdUi;

  var BLOCK = /^(P|LI|TD|TH|H[1-6]|PRE|BLOCKQUOTE|DIV|DT|DD|TR|FIGCAPTION|SUMMARY|SECTION|ARTICLE|TABLE|UL|OL|DL)$/;

  function blockOf(node) {
    for (var at = node.parentNode; at && at !== document.body; at = at.parentNode) {
      if (BLOCK.test(at.nodeName)) return at;
    }
    return document.body;
  }

  // { text, nodes: [{ node, start }] }: the visible text nodes of the document (no chrome, scripts,
  // styles or folded sections), with a line break between blocks so nothing runs across them; of
  // one part of it when a root is given. With `options.folded` the folded sections are read too:
  // a fold hides a part of the document from view, not from the document. `options.outside`: an
  // element whose part is left out.
  function documentText(root, options) {
    var folded = !!(options && options.folded);
    var outside = options && options.outside;
    var walker = document.createTreeWalker(root || document.body, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT, {
      acceptNode: function (node) {
        if (node.nodeType === 3) return NodeFilter.FILTER_ACCEPT;
        if (node === outside) return NodeFilter.FILTER_REJECT;
        if ((node.id && node.id.indexOf('__md_') === 0) || /^(SCRIPT|STYLE|NOSCRIPT|TEMPLATE|BUTTON)$/.test(node.nodeName) ||
            (!folded && node.classList.contains('__md_fold_hidden'))) return NodeFilter.FILTER_REJECT;
        return NodeFilter.FILTER_SKIP;
      }
    });
    var text = '';
    var nodes = [];
    var lastBlock = null;
    for (var node = walker.nextNode(); node; node = walker.nextNode()) {
      var block = blockOf(node);
      if (lastBlock && block !== lastBlock) text += '\n';
      lastBlock = block;
      nodes.push({ node: node, start: text.length });
      text += node.nodeValue;
    }
    return { text: text, nodes: nodes };
  }

  ui.documentText = documentText;
})();
