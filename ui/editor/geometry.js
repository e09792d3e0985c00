// The view's geometry for scroll synchronisation: line tops in the scroller's terms without forcing
// a layout, measured at most once per short while.
var GEOMETRY_LIFETIME = 100;  // ms a measured geometry is trusted without a change

export function geometryOf(view) {
  var geometry = null;  // { k, clientHeight, at }
  var lineHeight = 0;

  function measure() {
    var now = Date.now();
    if (geometry && now - geometry.at < GEOMETRY_LIFETIME) return geometry;
    var scroller = view().scrollDOM;
    geometry = {
      k: scroller.scrollTop + view().documentTop - scroller.getBoundingClientRect().top,
      clientHeight: scroller.clientHeight,
      at: now
    };
    return geometry;
  }

  function lineTop(line) {
    var doc = view().state.doc;
    var number = Math.min(Math.max(Math.round(Number(line) || 1), 1), doc.lines);
    return view().lineBlockAt(doc.line(number).from).top + measure().k;
  }

  function topVisibleLine() {
    try {
      var doc = view().state.doc;
      if (doc.length === 0) return 1;
      var height = Math.max(0, view().scrollDOM.scrollTop - measure().k);
      return doc.lineAt(view().lineBlockAtHeight(height).from).number;
    } catch (e) {
      return 1;
    }
  }

  function measuredLineHeight() {
    if (lineHeight) return lineHeight;
    var style = getComputedStyle(view().contentDOM);
    var measured = parseFloat(style.lineHeight);
    var fontSize = parseFloat(style.fontSize);
    lineHeight = measured > 0 ? measured : (fontSize > 0 ? fontSize * 1.6 : 24);
    return lineHeight;
  }

  return {
    measure: measure,
    lineTop: lineTop,
    topVisibleLine: topVisibleLine,
    lineHeight: measuredLineHeight,
    // The text or the layout changed: the next question measures again.
    changed: function () { geometry = null; },
    invalidate: function () {
      geometry = null;
      lineHeight = 0;
    }
  };
}
