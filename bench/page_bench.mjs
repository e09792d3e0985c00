// What the page latency benches share: their generated long document and the summary of timings.

// Sections of eleven lines (a heading, prose, a list, a code block) after a title, until the text
// has `lines` lines (cut there) or reaches `bytes`.
export function longDocument({ lines: lineCount = Infinity, bytes = Infinity }) {
  const lines = ['# A long document', ''];
  let length = 0;
  for (let i = 0; lines.length < lineCount && length < bytes; i++) {
    const section = [`## Section ${i}`, '', `Paragraph ${i} with some *emphasis* and a [link](https://example.org/${i}).`, '',
      `- item ${i}`, `- another item ${i}`, '', '```js', `const value = ${i};`, '```', ''];
    lines.push(...section);
    length += section.join('\n').length + 1;
  }
  return lines.slice(0, lineCount).join('\n') + '\n';
}

// Median, p95 and max of times in milliseconds, with their count.
export function summary(samples) {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
  return `median ${at(0.5).toFixed(1)} ms, p95 ${at(0.95).toFixed(1)} ms, max ${sorted.at(-1).toFixed(1)} ms (${sorted.length})`;
}
