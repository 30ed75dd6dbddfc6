// Writes the time zone at the centre of every cell of the grid: a list of zone names, one per
// line, then a blank line, then one 16-bit little-endian index into that list per cell, row after
// row. Rows step through longitude, cells through latitude in the Miller projection.
'use strict';
const fs = require('fs');
const tzlookup = require('@photostructure/tz-lookup');

const kRows = 4500;
const kCells = 3298;
const kWest = -168.08443;       // longitude of the first row's western edge
const kRowsPerDegree = 12.5;
const kMillerScale = 894.8679236497411;  // 1649 / ln(tan(pi/4 + 0.4 * pi/2))

function cellLatitude(c) {
    const y = (c + 0.5 - 1649) / kMillerScale;
    return (Math.atan(Math.exp(y)) - Math.PI / 4) / (0.4 * Math.PI / 180);
}

const names = [];
const indexOf = new Map();
const cells = Buffer.alloc(kRows * kCells * 2);
const latitudes = Array.from({length: kCells}, (_, c) => cellLatitude(c));
for (let r = 0; r < kRows; ++r) {
    let longitude = kWest + (r + 0.5) / kRowsPerDegree;
    if (longitude >= 180) longitude -= 360;
    for (let c = 0; c < kCells; ++c) {
        const zone = tzlookup(latitudes[c], longitude);
        let index = indexOf.get(zone);
        if (index === undefined) {
            index = names.length;
            names.push(zone);
            indexOf.set(zone, index);
        }
        cells.writeUInt16LE(index, (r * kCells + c) * 2);
    }
}
fs.writeFileSync(process.argv[2], Buffer.concat([Buffer.from(names.join('\n') + '\n\n'), cells]));
