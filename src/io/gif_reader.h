// GIF (the first frame) through giflib.
#pragma once

namespace ie {

class TStream;
class TIEBitmap;
class TIOParamsVals;
struct TProgressRec;

// Reads the first frame of the GIF at the stream's position as palette
// indices on its logical screen (the screen's background where the frame
// does not reach), its transparent colour into the alpha channel.
void ReadGifStream(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
                   bool preview);

}  // namespace ie
