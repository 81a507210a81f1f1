// The program has started once its first paint covers the canvas: the page paints, starts
// its frame loop and takes input in the one task, so a painted canvas is a program that
// takes input. A page function, run in the page by the tests and the benchmarks alike.
// Until the program has made its canvas's context nothing here asks for one: the first
// getContext decides the canvas's mode (the program's keeps it in memory), and one made
// here first would leave the program drawing in another.
export function programStarted(selector) {
  const canvas = document.querySelector(selector);
  if (!canvas || canvas.width === 0 || canvas.height === 0) return false;
  if (typeof Module === 'undefined' || !Module.canvasContext) return false;
  const context = canvas.getContext('2d');
  const corner = context.getImageData(0, 0, 1, 1).data;
  const far = context.getImageData(canvas.width - 1, canvas.height - 1, 1, 1).data;
  return corner[3] === 255 && far[3] === 255;
}
