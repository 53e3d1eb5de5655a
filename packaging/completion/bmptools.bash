# bash completion for the Quennet BitMaps tools bmpdecode, bmppage and
# bmpprint: their options, the values of those that take a few, pictures
# and output files, and the print queues for bmpprint --printer.

_quennet_bmp_tools() {
  local cur prev words cword
  _init_completion || return

  case $prev in
    --printer)
      # The queues the scheduler accepts jobs for; none when it is away.
      local queues
      queues=$(lpstat -e 2>/dev/null)
      mapfile -t COMPREPLY < <(compgen -W "$queues" -- "$cur")
      return
      ;;
    --ppm | --out) _filedir ppm; return ;;
    --json) _filedir json; return ;;
    --pdf) _filedir pdf; return ;;
    --trace) _filedir; return ;;
    --position) mapfile -t COMPREPLY < <(compgen -W "0 1 2 3 4 5 6 7 8" -- "$cur"); return ;;
    --size) mapfile -t COMPREPLY < <(compgen -W "0 1 2 3" -- "$cur"); return ;;
    --fill) mapfile -t COMPREPLY < <(compgen -W "fit crop" -- "$cur"); return ;;
    --photo-size)
      mapfile -t COMPREPLY < <(compgen -W "2x3 3.5x5 4x6 5x7 8x10 9x13 10x15 13x18 id 2x2" -- "$cur")
      return ;;
    --grid | --repeat | --gap) return ;;
    --paper | --dpi | --margins | --specified | --gamma | --preview | --copies | --title) return ;;
    -o) mapfile -t COMPREPLY < <(compgen -W "sides= print-color-mode= media= media-type= print-quality=" -- "$cur")
        compopt -o nospace 2>/dev/null
        return ;;
  esac

  if [[ $cur == -* ]]; then
    local opts
    case ${words[0]##*/} in
      bmpdecode) opts="--ppm --json" ;;
      bmppage) opts="--out --paper --dpi --margins --position --size --specified --gamma
                     --preview --trace" ;;
      bmpprint) opts="--printer --pdf --paper --dpi --margins --position --size --specified
                      --gamma --copies --title --borderless -o --list --grid --photo-size --fill
                      --repeat --gap --cut-marks" ;;
    esac
    mapfile -t COMPREPLY < <(compgen -W "$opts --help --version" -- "$cur")
    return
  fi
  _filedir '@(bmp|dib|rle|png|jpg|jpeg|jpe|tif|tiff|gif|webp)'
}
complete -F _quennet_bmp_tools bmpdecode bmppage bmpprint
