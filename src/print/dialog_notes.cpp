/*
 * Gives the print dialog's own notes as UTF-8 text in any message language, without going through
 * the shared word table. Each note is a constexpr array of literals ordered like TMsgLanguage from
 * msEnglish on. Notes maps a TDialogNote to its array, the two-argument DialogNote turns the
 * language into an index and copies out that entry, and the three-argument overload fills the
 * entry's numbered placeholders from a list of arguments. Every array must keep this order, since
 * an entry's position is the only link to its language.
 */
#include "print/dialog_notes.h"

#include <array>

namespace ie {

namespace {

// With msEnglish = 1 and msHungarian = 21 this is 21: one slot per language that has words.
// msSystem and msUser get no slot and are mapped to one of these before any lookup.
constexpr int kLanguages = msHungarian - msEnglish + 1;
using TNotes = std::array<const char*, kLanguages>;

// Each indexed by TMsgLanguage, from msEnglish to msHungarian.
constexpr TNotes kCut = {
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

// Single words for a queue's state, paired with kStopped; unlike the other notes they are not
// sentences.
constexpr TNotes kReady = {
    "ready",     "pronta",    "bereit",   "lista",     "prête",   "pronta",     "έτοιμος",
    "готов",     "gereed",    "redo",     "gotowa",    "準備完了", "připravena", "valmis",
    "آماده",     "就绪",      "就緒",     "klar",      "hazır",   "준비됨",     "kész",
};

constexpr TNotes kStopped = {
    "stopped",   "ferma",     "angehalten", "detenida",  "arrêtée",  "parada",     "σε παύση",
    "остановлен", "gestopt",  "stoppad",    "zatrzymana", "停止中",  "zastavena",  "pysäytetty",
    "متوقف",     "已停止",    "已停止",     "stoppet",   "durduruldu", "중지됨",   "leállítva",
};

// The full sentence for the case kStopped reports: what happens to a job sent to a stopped queue.
// It takes no placeholders.
constexpr TNotes kJobWaits = {
    "The print queue is stopped: the job waits there until the queue is started again.",
    "La coda di stampa è ferma: il lavoro vi attende finché la coda non viene riavviata.",
    "Die Druckwarteschlange ist angehalten: Der Auftrag wartet dort, bis sie wieder gestartet wird.",
    "La cola de impresión está detenida: el trabajo esperará en ella hasta que se reanude.",
    "La file d'impression est arrêtée : la tâche y attend jusqu'à ce qu'elle soit relancée.",
    "A fila de impressão está parada: o trabalho aguarda nela até que seja reiniciada.",
    "Η ουρά εκτύπωσης είναι σε παύση: η εργασία περιμένει εκεί μέχρι να ξεκινήσει ξανά.",
    "Очередь печати остановлена: задание будет ждать в ней, пока её снова не запустят.",
    "De afdrukwachtrij is gestopt: de taak wacht daar tot de wachtrij weer wordt gestart.",
    "Utskriftskön är stoppad: jobbet väntar där tills kön startas igen.",
    "Kolejka wydruku jest zatrzymana: zadanie czeka w niej, aż zostanie ponownie uruchomiona.",
    "印刷キューは停止しています。キューが再開されるまで、ジョブはそこで待機します。",
    "Tisková fronta je zastavena: úloha v ní počká, dokud nebude znovu spuštěna.",
    "Tulostusjono on pysäytetty: työ odottaa siellä, kunnes jono käynnistetään uudelleen.",
    "صف چاپ متوقف است: کار در آن منتظر می‌ماند تا صف دوباره راه‌اندازی شود.",
    "打印队列已停止：作业将在其中等待，直到队列重新启动。",
    "列印佇列已停止：工作將在其中等待，直到佇列重新啟動。",
    "Udskriftskøen er stoppet: jobbet venter der, til køen startes igen.",
    "Yazdırma kuyruğu durduruldu: iş, kuyruk yeniden başlatılana kadar orada bekleyecek.",
    "인쇄 대기열이 중지되었습니다. 대기열이 다시 시작될 때까지 작업이 그곳에서 대기합니다.",
    "A nyomtatási sor le van állítva: a feladat ott várakozik, amíg a sort újra el nem indítják.",
};

// The only patterned note: each language puts its own words around and between %1 and %2, so it
// has to go through the three-argument DialogNote, since the two-argument one returns the
// placeholders unfilled. The placeholder's number, not its position, ties it to its argument.
constexpr TNotes kAndMore = {
    "%1 and %2 more",      "%1 e altri %2",     "%1 und %2 weitere", "%1 y %2 más",
    "%1 et %2 de plus",    "%1 e mais %2",      "%1 και %2 ακόμη",   "%1 и ещё %2",
    "%1 en %2 meer",       "%1 och %2 till",    "%1 i %2 więcej",    "%1 ほか %2 件",
    "%1 a %2 další",       "%1 ja %2 muuta",    "%1 و %2 مورد دیگر", "%1 及其他 %2 个",
    "%1 及其他 %2 個",      "%1 og %2 mere",     "%1 ve %2 tane daha", "%1 외 %2개",
    "%1 és további %2",
};

// Caption text for the size option that keeps proportions; it has no placeholders.
constexpr TNotes kKeepShape = {
    "Keep the picture's shape",
    "Mantieni le proporzioni dell'immagine",
    "Seitenverhältnis des Bildes beibehalten",
    "Mantener la forma de la imagen",
    "Conserver les proportions de l'image",
    "Manter as proporções da imagem",
    "Διατήρηση των αναλογιών της εικόνας",
    "Сохранять пропорции изображения",
    "Verhoudingen van de afbeelding behouden",
    "Behåll bildens proportioner",
    "Zachowaj proporcje obrazu",
    "画像の縦横比を保つ",
    "Zachovat poměr stran obrázku",
    "Säilytä kuvan mittasuhteet",
    "حفظ تناسب تصویر",
    "保持图像比例",
    "保持圖像比例",
    "Bevar billedets proportioner",
    "Resmin oranlarını koru",
    "그림 비율 유지",
    "A kép arányainak megtartása",
};

// The number 150 is written into every translation rather than filled in, so changing
// kLowResolutionPpi leaves these texts saying 150 until each entry is edited too.
constexpr TNotes kLowResolution = {
    "Fewer than 150 pixels per inch: the print may look soft.",
    "Meno di 150 pixel per pollice: la stampa potrebbe risultare sfocata.",
    "Weniger als 150 Pixel pro Zoll: Der Druck kann unscharf wirken.",
    "Menos de 150 píxeles por pulgada: la impresión puede verse borrosa.",
    "Moins de 150 pixels par pouce : l'impression risque d'être floue.",
    "Menos de 150 pixels por polegada: a impressão pode ficar desfocada.",
    "Λιγότερα από 150 εικονοστοιχεία ανά ίντσα: η εκτύπωση μπορεί να φαίνεται θολή.",
    "Меньше 150 пикселей на дюйм: отпечаток может выглядеть нечётким.",
    "Minder dan 150 pixels per inch: de afdruk kan onscherp ogen.",
    "Färre än 150 bildpunkter per tum: utskriften kan bli oskarp.",
    "Mniej niż 150 pikseli na cal: wydruk może być nieostry.",
    "1インチあたり150ピクセル未満です。印刷がぼやけて見える場合があります。",
    "Méně než 150 pixelů na palec: výtisk může být neostrý.",
    "Alle 150 kuvapistettä tuumalla: tuloste voi näyttää epäterävältä.",
    "کمتر از ۱۵۰ پیکسل در هر اینچ: چاپ ممکن است تار به نظر برسد.",
    "每英寸不足 150 像素：打印效果可能模糊。",
    "每英寸不足 150 像素：列印效果可能模糊。",
    "Færre end 150 pixels pr. tomme: udskriften kan se uskarp ud.",
    "İnç başına 150 pikselden az: baskı bulanık görünebilir.",
    "인치당 150픽셀 미만: 인쇄물이 흐리게 보일 수 있습니다.",
    "Hüvelykenként kevesebb mint 150 képpont: a nyomat elmosódottnak tűnhet.",
};

// dnCut has no return of its own and falls out of the switch to the last line. It shares that
// return with any value that matches no case, including an integer cast to TDialogNote outside the
// enumeration.
const TNotes& Notes(TDialogNote note) {
  switch (note) {
    case dnAndMore: return kAndMore;
    case dnKeepShape: return kKeepShape;
    case dnLowResolution: return kLowResolution;
    case dnReady: return kReady;
    case dnStopped: return kStopped;
    case dnJobWaits: return kJobWaits;
    case dnCut: break;
  }
  return kCut;
}

}  // namespace

std::string DialogNote(TDialogNote note, TMsgLanguage language) {
  // CurrentSystemMsgLanguage gives the row chosen by InitMsgLanguages or, failing that, the one
  // chosen from the thread's locale on first use; it never yields msSystem itself.
  if (language == msSystem) language = CurrentSystemMsgLanguage();
  // This catches msUser and any ordinal above msHungarian, which have no slot, and sends them to
  // English before the index is taken.
  if (language < msEnglish || language > msHungarian) language = msEnglish;
  // The slot is the ordinal less msEnglish: msGerman, ordinal 3, reads slot 2, the German text.
  return Notes(note)[static_cast<std::size_t>(language - msEnglish)];
}

// Fills in the two-argument result, so the language is resolved the same way; an empty args leaves
// every placeholder as written.
std::string DialogNote(TDialogNote note, TMsgLanguage language, const std::vector<std::string>& args) {
  const std::string pattern = DialogNote(note, language);
  std::string text;
  // One pass, so that an argument holding "%2" stays as it is.
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // At the last character next is '\0', which fails the digit test, so a trailing '%' is copied
    // as it stands.
    const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    // Only a single digit counts, and only when an argument exists for it. For dnAndMore in
    // English, args {"a.jpg", "3"} give "a.jpg and 3 more", while args {"a.jpg"} alone give "a.jpg
    // and %2 more". A "%10" takes args[0] followed by a literal "0".
    if (pattern[i] == '%' && next >= '1' && next <= '9' && static_cast<std::size_t>(next - '1') < args.size()) {
      text += args[static_cast<std::size_t>(next - '1')];
      // Skips the digit just used, so it is not copied after the argument.
      ++i;
    } else {
      text += pattern[i];
    }
  }
  return text;
}

}  // namespace ie
