// The program has started once its first paint covers the canvas: the page paints, starts
// its frame loop and takes input in the one task, so a painted canvas is a program that
// takes input. A page function, run in the page by the tests and the benchmarks alike.
export function programStarted(selector) {
  const canvas = document.querySelector(selector);
  if (!canvas || canvas.width === 0 || canvas.height === 0) return false;
  const context = canvas.getContext('2d');
  const corner = context.getImageData(0, 0, 1, 1).data;
  const far = context.getImageData(canvas.width - 1, canvas.height - 1, 1, 1).data;
  return corner[3] === 255 && far[3] === 255;
}
