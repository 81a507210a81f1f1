// The six labels as the page's own face draws them, measured from each label's origin
// (its top-left corner, where TextOutW puts it): the box of the ink darker than the
// middle grey, as [left, top, right, bottom], and the centre of the ink, each pixel
// weighed by how dark it is (support/compare.mjs, labelInk). The face is the page's, so
// these hold on any machine, whatever fonts it has; they are the same in every engine
// but for anti-aliasing: Chromium and Firefox ESR fill the letters' paths to the same
// boxes and centres (within 0.02 px), WebKitGTK's boxes are within 1 px of theirs and
// its centres within 0.36 px (Brimto's, the farthest).
export const labelInk = {
  Toskel: { box: [0, 3, 32, 10], centre: [17.7, 6.8] },
  Brimto: { box: [1, 3, 32, 10], centre: [15.3, 6.9] },
  Vunsel: { box: [0, 3, 34, 10], centre: [18.2, 7.1] },
  Gorple: { box: [1, 3, 33, 12], centre: [17.2, 7.2] },
  Wembra: { box: [0, 3, 43, 10], centre: [21.0, 7.0] },
  Strovi: { box: [1, 3, 28, 10], centre: [14.0, 6.9] },
};

// How far a label may lie from these: a box's edge 1 px, for the engines' anti-aliasing;
// its centre half a pixel, so that a label drawn 1 px off its place is seen.
export const boxSlack = 1;
export const centreSlack = 0.5;
