/*
 * Gives the print dialog's note, in UTF-8, that part of a picture falls outside the printable
 * area. The notes sit in a constant table in language order, from msEnglish to msHungarian.
 * CutNote turns msSystem into the locale's language, sends any value outside that span to English,
 * then reads the table at the language's offset from msEnglish.
 */
#include "print/cut_note.h"

#include <array>

namespace ie {

namespace {

// Indexed by TMsgLanguage, from msEnglish to msHungarian.
constexpr std::array<const char*, msHungarian - msEnglish + 1> kNotes = {
    "Part of the picture lies outside the printable area and will not print.",
    "Parte dell'immagine è fuori dall'area stampabile e non verrà stampata.",
    "Ein Teil des Bildes liegt außerhalb des druckbaren Bereichs und wird nicht gedruckt.",
    "Parte de la imagen queda fuera del área imprimible y no se imprimirá.",
    "Une partie de l'image est hors de la zone imprimable et ne sera pas imprimée.",
    "Parte da imagem fica fora da área imprimível e não será impressa.",
    "Μέρος της εικόνας βρίσκεται εκτός της εκτυπώσιμης περιοχής και δεν θα εκτυπωθεί.",
    "Часть изображения находится за пределами области печати и не будет напечатана.",
    "Een deel van de afbeelding valt buiten het afdrukbare gebied en wordt niet afgedrukt.",
    "En del av bilden ligger utanför det utskrivbara området och skrivs inte ut.",
    "Część obrazu znajduje się poza obszarem wydruku i nie zostanie wydrukowana.",
    "画像の一部が印刷可能領域の外にあるため、印刷されません。",
    "Část obrázku leží mimo tisknutelnou oblast a nevytiskne se.",
    "Osa kuvasta on tulostusalueen ulkopuolella, eikä sitä tulosteta.",
    "بخشی از تصویر خارج از ناحیه قابل چاپ است و چاپ نخواهد شد.",
    "图像的一部分超出可打印区域，将不会被打印。",
    "圖像的一部分超出可列印區域，將不會被列印。",
    "En del af billedet ligger uden for det udskrivbare område og bliver ikke udskrevet.",
    "Resmin bir kısmı yazdırılabilir alanın dışında kalıyor ve yazdırılmayacak.",
    "그림의 일부가 인쇄 가능 영역을 벗어나 인쇄되지 않습니다.",
    "A kép egy része a nyomtatható területen kívül esik, és nem lesz kinyomtatva.",
};

}  // namespace

std::string CutNote(TMsgLanguage language) {
  // msSystem is resolved first, so the range check below applies to the locale's language rather
  // than to msSystem itself.
  if (language == msSystem) language = CurrentSystemMsgLanguage();
  // Any language outside msEnglish..msHungarian falls back to English, which keeps the index below
  // inside the table.
  if (language < msEnglish || language > msHungarian) language = msEnglish;
  // The offset from msEnglish picks the entry: msEnglish gives entry 0 and msHungarian the last.
  return kNotes[static_cast<std::size_t>(language - msEnglish)];
}

}  // namespace ie
