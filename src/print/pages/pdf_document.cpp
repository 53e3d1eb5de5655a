#include "print/pages/pdf_document.h"

// qpdf 11 without its old PointerHolder type.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Pl_Function.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cerrno>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/sysutils.h"
#include "platform/temp_files.h"

namespace ie {

namespace {

// Image data waits here, compressed, until the file is written: an
// unnamed file in the temporary folder, gone with its descriptor however
// the process ends.
class TSpill final : public QPDFObjectHandle::StreamDataProvider {
 public:
  TSpill(const std::string& folder, const std::string& shown) : fShown(shown) {
    fFile.Handle = OpenUnnamedFile(folder);
    if (fFile.Handle < 0) throw std::runtime_error("Cannot write " + fShown + ". " + SysErrorMessage(errno));
  }

  void Add(QPDFObjGen og, const std::string& data) {
    if (const int err = WriteAllAt(fFile.Handle, data.data(), data.size(), static_cast<std::int64_t>(fSize)))
      throw std::runtime_error("Cannot write " + fShown + ". " + SysErrorMessage(err));
    fRanges[og] = {fSize, data.size()};
    fSize += data.size();
  }

  void provideStreamData(QPDFObjGen const& og, Pipeline* pipeline) override {
    try {
      Provide(og, pipeline);
    } catch (const std::exception& e) {
      // The writer may take a failure here for a warning: it is kept.
      if (fError.empty()) fError = e.what();
      throw;
    }
  }

  // Why the data could not be read back, if it could not.
  const std::string& Error() const { return fError; }

 private:
  void Provide(QPDFObjGen const& og, Pipeline* pipeline) {
    const auto it = fRanges.find(og);
    if (it == fRanges.end()) throw std::runtime_error("Cannot read " + fShown + ". " + SysErrorMessage(EIO));
    if (const int err = ReadRangeTo(fFile.Handle, static_cast<std::int64_t>(it->second.first),
                                    static_cast<std::int64_t>(it->second.second),
                                    [&](const unsigned char* data, std::size_t n) { pipeline->write(data, n); }))
      throw std::runtime_error("Cannot read " + fShown + ". " + SysErrorMessage(err));
    pipeline->finish();
  }

  TFileHandle fFile;
  std::string fError;
  std::string fShown;  // what the messages name
  std::uint64_t fSize = 0;
  std::map<QPDFObjGen, std::pair<std::uint64_t, std::uint64_t>> fRanges;
};

}  // namespace

struct TPdfDocument::TImpl {
  QPDF pdf;
  std::shared_ptr<TSpill> spill;
  QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
  int images = 0;
  // The images the file holds already, with their names: a picture placed
  // again (copies on a sheet, pages of one picture) is stored once.
  std::map<TPageImageKey, std::pair<QPDFObjectHandle, std::string>> held;
};

TPdfDocument::TPdfDocument(const std::string& title, const std::string& creator,
                           const std::string& folder, const std::string& shown)
    : f(std::make_unique<TImpl>()) {
  f->spill = std::make_shared<TSpill>(folder, shown);
  f->pdf.emptyPDF();
  QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
  if (!title.empty()) info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(title));
  if (!creator.empty()) info.replaceKey("/Creator", QPDFObjectHandle::newUnicodeString(creator));
  f->pdf.getTrailer().replaceKey("/Info", f->pdf.makeIndirectObject(info));
}

TPdfDocument::~TPdfDocument() = default;

std::string TPdfDocument::AddImage(const TPageImage& image) {
  const TPageImageKey key = PageImageKey(image);
  if (const auto it = f->held.find(key); it != f->held.end()) {
    f->xobjects.replaceKey(it->second.second, it->second.first);
    return it->second.second;
  }
  QPDFObjectHandle stream = f->pdf.newStream();
  QPDFObjectHandle dict = QPDFObjectHandle::parse(
      "<< /Type /XObject /Subtype /Image /Interpolate false /Width " + std::to_string(image.Width) +
      " /Height " + std::to_string(image.Height) + " /BitsPerComponent " +
      std::to_string(image.BitsPerComponent) + " >>");
  const bool rgb = image.ColorSpace == pcsRgb;
  dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(rgb ? "/DeviceRGB" : "/DeviceGray"));
  stream.replaceDict(dict);
  const QPDFObjectHandle filter = QPDFObjectHandle::newName(DecodeFilterName(image));
  const std::string parameters = DecodeParameters(image);
  const QPDFObjectHandle parms =
      parameters.empty() ? QPDFObjectHandle::newNull() : QPDFObjectHandle::parse(parameters);
  f->spill->Add(stream.getObjGen(), image.Data);
  stream.replaceStreamData(f->spill, filter, parms);
  const std::string name = "/Im" + std::to_string(++f->images);
  f->xobjects.replaceKey(name, stream);
  f->held.emplace(key, std::make_pair(stream, name));
  return name;
}

void TPdfDocument::AddPage(double width, double height, const std::string& content) {
  QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
  if (!f->xobjects.getKeys().empty()) resources.replaceKey("/XObject", f->xobjects);
  QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
  page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
  page.replaceKey("/MediaBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, width, height)));
  page.replaceKey("/Resources", resources);
  page.replaceKey("/Contents", f->pdf.newStream(content));
  QPDFPageDocumentHelper(f->pdf).addPage(f->pdf.makeIndirectObject(page), false);
  f->xobjects = QPDFObjectHandle::newDictionary();
}

void TPdfDocument::Write(const std::function<void(const unsigned char*, std::size_t)>& write) {
  try {
    Pl_Function out("pdf", nullptr, [&](const unsigned char* data, std::size_t n) { write(data, n); });
    QPDFWriter writer(f->pdf);
    writer.setOutputPipeline(&out);
    // The images are compressed already (or must stay as they are); the
    // page descriptions are compressed on the way out.
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setCompressStreams(true);
    writer.setDeterministicID(true);
    writer.write();
  } catch (const Exception&) {
    // The caller's own (a write that failed, a stop signal).
    throw;
  } catch (const std::exception& e) {
    if (!f->spill->Error().empty()) throw std::runtime_error(f->spill->Error());
    throw std::runtime_error(std::string("Cannot write the PDF file: ") + e.what());
  }
  if (!f->spill->Error().empty()) throw std::runtime_error(f->spill->Error());
}

}  // namespace ie
