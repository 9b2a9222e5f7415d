# 공문 처리 대시보드 설정 파일
#
# 프로그램은 시작할 때 이 파일에서 $env:이름 = "값" 형태의 줄만 읽습니다(다른 내용은 실행되지 않습니다).
# 같은 이름의 환경 변수가 이미 있으면 환경 변수가 우선합니다.
# 쓰려는 줄의 맨 앞 # 를 지우고 값을 고친 뒤 대시보드를 다시 시작하세요.
# 경로는 이 프로그램 폴더 아래 state 폴더가 기본입니다. 상대 경로는 작업 폴더 기준입니다.

# --- 대시보드 ---
# $env:PAPYRN_DASHBOARD_PORT = "8787"                # 서버 포트
# $env:PAPYRN_DASHBOARD_HTML = "D:\공문\dashboard.html"  # 정적 페이지 파일을 쓸 곳
# $env:PAPYRN_DASHBOARD_DB = "D:\공문\state\dashboard.db"  # 문서 데이터베이스

# --- 카드 기록 (CSV) ---
# $env:PAPYRN_FEEDBACK_CSV = "D:\공문\state\feedback.csv"
# $env:PAPYRN_CARD_STATUS_CSV = "D:\공문\state\card_status.csv"
# $env:PAPYRN_CARD_ASSIGNMENT_CSV = "D:\공문\state\card_assignment.csv"
# $env:PAPYRN_GROUP_LINKS_CSV = "D:\공문\state\group_links.csv"
# $env:PAPYRN_CARD_DEADLINES_CSV = "D:\공문\state\card_deadlines.csv"
# $env:PAPYRN_SCHEDULE_CSV = "D:\공문\state\schedule.csv"

# --- 공문 감시 (papyrn) ---
# $env:PAPYRN_WATCH_DIR = "D:\공문\받은 파일"     # 지켜볼 폴더(여러 개는 ; 로 구분). 적지 않으면 다운로드 폴더를 지켜보며,
#                                                  # 그때는 한글(HWP, HWPX)과 PDF 문서만 읽고 공문이 아닌 문서는 AI로 요약하지 않습니다
# $env:PAPYRN_AI_BACKEND = "cli"                    # 문서 요약: cli(명령줄 도구) 또는 api(아래 PAPYRN_API_ 설정의 호스팅 API)
# $env:PAPYRN_AI_ANALYSIS = "auto"                 # auto(도구나 API 키가 있으면 켜짐), 1(켜기) 또는 0(끄기)
# $env:PAPYRN_NOTIFY = "1"                         # 새 공문과 마감 알림: 1(켜기) 또는 0(끄기)

# --- AI 채팅 ---
# $env:PAPYRN_CHAT_BACKEND = "cli"                   # cli(명령줄 도구) 또는 api(호스팅 API)
# $env:PAPYRN_AI_PROVIDER = "claude"                 # 문서 요약에 쓰는 도구
# $env:PAPYRN_AI_EXECUTABLE = "claude"
# $env:PAPYRN_CHAT_CLI_PROVIDER = "claude"           # claude, codex, antigravity
# $env:PAPYRN_CHAT_CLI_EXECUTABLE = "claude"
# $env:PAPYRN_CHAT_CLI_MODEL = ""
# $env:PAPYRN_CHAT_CLI_TOOLS = ""                    # 예: Read,Grep (claude만, 켜면 명령별 승인 없이 실행)
# $env:PAPYRN_API_FORMAT = "openai"                  # openai 또는 anthropic
# $env:PAPYRN_API_KEY = ""                           # 호스팅 API 키: 이 파일을 다른 사람과 공유하지 마세요
# $env:PAPYRN_API_BASE_URL = "https://open.bigmodel.cn/api/paas/v4/chat/completions"
# $env:PAPYRN_API_MODEL = "glm-5.3"
# $env:PAPYRN_CHAT_TIMEOUT = "120"                   # 초
# $env:PAPYRN_CHAT_MAX_TOKENS = "4096"
# $env:PAPYRN_CHAT_MAX_HISTORY_TURNS = "20"
# $env:PAPYRN_CHAT_SETTINGS_FILE = "D:\공문\state\chat_settings.json"
# $env:PAPYRN_CHAT_HISTORY_FILE = "D:\공문\state\chat_history.json"
