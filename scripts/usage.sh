# Sourced by the scripts a user runs. A script's usage is its leading comment:
# the lines after the first, up to the first line that is not a comment.
qs_usage() { sed -n '2,/^[^#]/{/^#/{s/^# \{0,1\}//;p}}' "$1"; }

# Refuses the script's command line in one line on standard error (status 2).
qs_refuse() {
  echo "$(basename "$1"): $2 (-h shows its usage)" >&2
  exit 2
}

# qs_options <script> "<options it takes>" <its arguments...>: answers -h or
# --help with the usage and ends (status 0); refuses an argument that begins
# with "-" and is none of the options named.
qs_options() {
  local script=$1 takes=" $2 " arg
  shift 2
  for arg in "$@"; do
    case $arg in
      -h | --help) qs_usage "$script"; exit 0 ;;
      -*) [[ $takes == *" $arg "* ]] || qs_refuse "$script" "unknown option $arg" ;;
    esac
  done
}
