/*
 * Supplies the Greek, Russian, Polish, Czech, Hungarian and Turkish word lists, each an array of
 * id and UTF-8 text pairs that the accessors below return. The arrays sit in an unnamed namespace,
 * so other files reach them only through those accessors. All six carry the same 23 ids in the
 * same ascending order: 0, 3 and 4, then 29 to 32, 91 to 104, and 121 and 122. Ids outside those
 * ranges appear in none of them.
 */
#include "print/words.h"

// The print dialog's words; the other dialogs' words fall back to English.

namespace ie::words {
namespace {

// Ids are std::uint8_t, so they run from 0 to 255. Each later array repeats these ids in this
// order, so an entry added here needs a matching entry in the other five to keep the six lists
// alike.
constexpr TWordText kGreek[] = {
    {0, "Προεπισκόπηση"},
    {3, "OK"},
    {4, "Άκυρο"},
    {29, "Αριστερά"},
    {30, "Επάνω"},
    {31, "Πλάτος"},
    {32, "Ύψος"},
    {91, "Εκτύπωση"},
    {92, "Περιθώρια"},
    {93, "ίντσες"},
    {94, "Δεξιά"},
    {95, "Κάτω"},
    {96, "Θέση"},
    {97, "Μέγεθος"},
    {98, "Κανονικό"},
    {99, "Προσαρμογή στη σελίδα"},
    {100, "Επέκταση στη σελίδα"},
    {101, "Καθορισμένο μέγεθος"},
    {102, "Διόρθωση γάμμα"},
    {103, "Τιμή"},
    {104, "Ρύθμιση εκτύπωσης"},
    {121, "Μονάδες μέτρησης"},
    {122, "Μονάδες"},
};

constexpr TWordText kRussian[] = {
    {0, "Просмотр"},
    {3, "OK"},
    {4, "Отмена"},
    {29, "Левое"},
    {30, "Верхнее"},
    {31, "Ширина"},
    {32, "Высота"},
    {91, "Печать"},
    {92, "Поля"},
    {93, "дюймы"},
    {94, "Правое"},
    {95, "Нижнее"},
    {96, "Положение"},
    {97, "Размер"},
    {98, "Обычный"},
    {99, "По размеру страницы"},
    {100, "Растянуть на страницу"},
    {101, "Заданный размер"},
    {102, "Гамма-коррекция"},
    {103, "Значение"},
    {104, "Настройка печати"},
    {121, "Единицы измерения"},
    {122, "Единицы"},
};

constexpr TWordText kPolish[] = {
    {0, "Podgląd"},
    {3, "OK"},
    {4, "Anuluj"},
    {29, "Lewy"},
    {30, "Górny"},
    {31, "Szerokość"},
    {32, "Wysokość"},
    {91, "Drukuj"},
    {92, "Marginesy"},
    {93, "cale"},
    {94, "Prawy"},
    {95, "Dolny"},
    {96, "Położenie"},
    {97, "Rozmiar"},
    {98, "Normalny"},
    {99, "Dopasuj do strony"},
    {100, "Rozciągnij na stronę"},
    {101, "Określony rozmiar"},
    {102, "Korekcja gamma"},
    {103, "Wartość"},
    {104, "Ustawienia wydruku"},
    {121, "Jednostki miary"},
    {122, "Jednostki"},
};

constexpr TWordText kCzech[] = {
    {0, "Náhled"},
    {3, "OK"},
    {4, "Storno"},
    {29, "Vlevo"},
    {30, "Nahoře"},
    {31, "Šířka"},
    {32, "Výška"},
    {91, "Tisk"},
    {92, "Okraje"},
    {93, "palce"},
    {94, "Vpravo"},
    {95, "Dole"},
    {96, "Umístění"},
    {97, "Velikost"},
    {98, "Normální"},
    {99, "Přizpůsobit stránce"},
    {100, "Roztáhnout na stránku"},
    {101, "Zadaná velikost"},
    {102, "Korekce gama"},
    {103, "Hodnota"},
    {104, "Nastavení tisku"},
    {121, "Měrné jednotky"},
    {122, "Jednotky"},
};

constexpr TWordText kHungarian[] = {
    {0, "Előnézet"},
    {3, "OK"},
    {4, "Mégse"},
    {29, "Bal"},
    {30, "Felső"},
    {31, "Szélesség"},
    {32, "Magasság"},
    {91, "Nyomtatás"},
    {92, "Margók"},
    {93, "hüvelyk"},
    {94, "Jobb"},
    {95, "Alsó"},
    {96, "Elhelyezés"},
    {97, "Méret"},
    {98, "Normál"},
    {99, "Laphoz igazítás"},
    {100, "Nyújtás a lapméretre"},
    {101, "Megadott méret"},
    {102, "Gammakorrekció"},
    {103, "Érték"},
    {104, "Nyomtatóbeállítás"},
    {121, "Mértékegységek"},
    {122, "Egységek"},
};

// Turkish is the only list here with its own word for id 3; the other five keep the Latin "OK".
constexpr TWordText kTurkish[] = {
    {0, "Önizleme"},
    {3, "Tamam"},
    {4, "İptal"},
    {29, "Sol"},
    {30, "Üst"},
    {31, "Genişlik"},
    {32, "Yükseklik"},
    {91, "Yazdır"},
    {92, "Kenar boşlukları"},
    {93, "inç"},
    {94, "Sağ"},
    {95, "Alt"},
    {96, "Konum"},
    {97, "Boyut"},
    {98, "Normal"},
    {99, "Sayfaya sığdır"},
    {100, "Sayfaya uzat"},
    {101, "Belirtilen boyut"},
    {102, "Gama düzeltmesi"},
    {103, "Değer"},
    {104, "Yazıcı ayarları"},
    {121, "Ölçü birimleri"},
    {122, "Birimler"},
};

}  // namespace

// Each array converts implicitly to a span of its 23 elements without a copy. The constexpr array
// has static storage, so the returned span stays valid for the whole run.
TWordList Greek() { return kGreek; }
TWordList Russian() { return kRussian; }
TWordList Polish() { return kPolish; }
TWordList Czech() { return kCzech; }
TWordList Hungarian() { return kHungarian; }
TWordList Turkish() { return kTurkish; }

}  // namespace ie::words
