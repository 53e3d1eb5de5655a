// The PDF files of the printer: their names and the folder they go to when
// there is no print queue.
#pragma once

#include <filesystem>
#include <string>

namespace ie {

// A job title made safe as a file name: no folder separators, no control
// characters, no leading dots; "print" when nothing is left.
std::string PdfBaseName(const std::string& title);

// Creates, empty and exclusively, "<base>.pdf" in `folder`, or
// "<base> (2).pdf", "<base> (3).pdf", ... for the first name no file
// takes, and returns it; EPrinter naming the folder and the reason when
// nothing can be created there.
std::filesystem::path CreateUniquePdf(const std::filesystem::path& folder, const std::string& title);

// Where the PDF files go: the documents folder, $HOME when there is none.
std::filesystem::path PdfFolder();

}  // namespace ie
