/*
 * Parses a PDF held in memory with qpdf and reports either its page count or, page by page, the
 * images its resources name, with values taken from each image's dictionary.
 */
#include "print/pages/pdf_reading.h"

// Must come before the qpdf headers, which read it to choose their pointer-holder compatibility
// mode.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace ie::test {

std::vector<TStoredImage> StoredImages(const std::string& pdf) {
  QPDF q;
  q.processMemoryFile("job", pdf.data(), pdf.size());
  std::vector<TStoredImage> out;
  for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(q).getAllPages())
    for (auto& entry : page.getImages()) {
      QPDFObjectHandle d = entry.second.getDict();
      QPDFObjectHandle cs = d.getKey("/ColorSpace");
      out.push_back(TStoredImage{d.getKey("/Width").getIntValue(), d.getKey("/Height").getIntValue(),
                                 cs.isArray() ? cs.getArrayItem(0).getName() : cs.getName(),
                                 static_cast<int>(d.getKey("/BitsPerComponent").getIntValue()),
                                 d.getKey("/Filter").getName()});
    }
  return out;
}

std::size_t PdfPageCount(const std::string& pdf) {
  QPDF q;
  q.processMemoryFile("job", pdf.data(), pdf.size());
  return QPDFPageDocumentHelper(q).getAllPages().size();
}

}  // namespace ie::test
